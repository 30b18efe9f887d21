// velarion-scan --read-cache: a cache file's cameras, read by the main window's
// loader, printed without any search.
#include <cstdio>

#include "discovery/camera_cache.h"
#include "discovery/camera_searcher.h"
#include "platform/regular_file.h"
#include "scan/camera_output.h"
#include "scan/scan_commands.h"
#include "scan/scan_host.h"
#include "scan/scan_searcher.h"

int RunReadCache(const ScanOptions& options, OutputFormat format) {
  const std::string& path = options.ReadCacheFile;
  // The loader takes a missing file for an empty one; here it is an error.
  if (!platform::RegularFile::Open(path)) {
    std::fprintf(stderr,
                 "%s: cannot read the cache file %s: it is missing, unreadable or not a "
                 "regular file\n",
                 kProgramName, path.c_str());
    return 1;
  }
  ScanHost host;
  CCameraSearcher* searcher = CreateTableOnlySearcher({&host, ContactlessCameraWorker});
  LoadCameraCache(searcher, path);
  std::vector<CameraInfo> cameras = InfoOf(CopyCameraTable(searcher));
  DestroySearcher(searcher);

  std::string output;
  switch (format) {
    case OutputFormat::Table:
      output = TableHeader(options.Details);
      for (const CameraInfo& camera : cameras) {
        output += TableLine(camera, options.Details);
      }
      output += CameraCount(cameras.size()) + " in " + path + "\n";
      break;
    case OutputFormat::Csv:
      output = CsvDocument(cameras, options.Details);
      break;
    case OutputFormat::Json:
      output = JsonDocument(cameras, options.Details);
      break;
  }
  return WriteOutput(output) ? 0 : 1;
}
