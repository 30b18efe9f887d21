// The cache file loader on any file content. A file that loads is saved and
// loaded again: both loads must give the same table.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "discovery/camera_cache.h"
#include "discovery/camera_searcher.h"
#include "fuzz/support/camera_fields.h"
#include "fuzz/support/fuzz_check.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

namespace {

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
  std::fclose(file);
}

enum class Then { Keep, SaveBack };

// The table a load of path gives, record by record, or nothing when the file
// was not read; a table that was read is saved back to path when asked.
std::optional<std::vector<CameraInfo>> Load(const std::string& path, Then then) {
  RecordingHost host;
  CCameraSearcher* searcher = NewTableOnlySearcher(host);
  std::optional<std::vector<CameraInfo>> table;
  if (LoadCameraCache(searcher, path)) {
    {
      CameraTableLock lock(*searcher);
      table.emplace();
      for (const auto& record : searcher->m_cameras) {
        table->push_back(record->Info);
      }
    }
    if (then == Then::SaveBack) {
      SaveCameraCache(searcher, path);
    }
  }
  DestroySearcher(searcher);
  return table;
}

bool SameTables(const std::vector<CameraInfo>& a, const std::vector<CameraInfo>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const CameraInfo& x, const CameraInfo& y) {
           return std::memcmp(&x, &y, sizeof x) == 0;
         });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TempDir folder;
  static const std::string path = folder.File("cache");
  WriteFile(path, data, size);

  std::optional<std::vector<CameraInfo>> first = Load(path, Then::SaveBack);
  if (!first) {
    return 0;
  }
  FUZZ_CHECK(first->size() <= kMaxCameras);
  for (const CameraInfo& info : *first) {
    FUZZ_CHECK(HasTerminatedFields(info));
  }
  std::optional<std::vector<CameraInfo>> second = Load(path, Then::Keep);
  FUZZ_CHECK(second && SameTables(*first, *second));
  return 0;
}
