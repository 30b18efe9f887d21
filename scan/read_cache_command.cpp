// velarion-scan --read-cache: a cache file's cameras, read by the main window's
// loader, printed without any search.
#include <cstdio>
#include <optional>

#include "discovery/camera_cache.h"
#include "discovery/camera_searcher.h"
#include "scan/cache_file_check.h"
#include "scan/camera_output.h"
#include "scan/scan_commands.h"
#include "scan/scan_host.h"
#include "scan/scan_searcher.h"

int RunReadCache(const ScanOptions& options, OutputFormat format) {
  const std::string& path = options.ReadCacheFile;
  // The loader takes a missing file for an empty one and reads what it can of
  // any other; here only a camera cache is printed.
  if (std::optional<std::string> problem = FindCameraCacheProblem(path)) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, problem->c_str());
    return 1;
  }
  ScanHost host;
  CCameraSearcher* searcher = CreateTableOnlySearcher({&host, ContactlessCameraWorker});
  LoadCameraCache(searcher, path);
  std::vector<TableCamera> cameras = CopyCameraTable(searcher);
  const std::size_t in_file = searcher->m_cache_file_records;
  DestroySearcher(searcher);
  if (cameras.size() < in_file) {
    std::fprintf(stderr,
                 "%s: %s holds %zu cameras; the first %zu are printed, as many as the "
                 "camera list takes\n",
                 kProgramName, path.c_str(), in_file, cameras.size());
  }

  std::string output;
  switch (format) {
    case OutputFormat::Table:
      output = TableHeader(options.Details);
      for (const TableCamera& camera : cameras) {
        output += TableLine(camera.Info, options.Details);
      }
      output += CameraCount(cameras.size()) + " in " + path + "\n";
      break;
    case OutputFormat::Csv:
      output = CameraListCsv(ExportedOf(cameras));
      break;
    case OutputFormat::Json:
      output = CameraListJson(ExportedOf(cameras));
      break;
  }
  return WriteOutput(output) ? 0 : 1;
}
