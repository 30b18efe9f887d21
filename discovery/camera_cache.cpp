/*
 * Reads and writes the camera cache file and works out where it lives. Loading takes the table
 * lock and reads the count, then as many whole records as the file holds, up to kMaxCameras. It
 * also records how many records the file held, so a later save cannot shrink the file. Writing
 * builds the whole file in memory under the lock, then replaces the old file atomically after the
 * lock is released. The path functions choose a file beside the program or, when that folder
 * cannot be written, one under the user data folder.
 */
#include "discovery/camera_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "discovery/camera_searcher.h"
#include "discovery/camera_table.h"
#include "platform/debug_output.h"
#include "platform/file_path.h"
#include "platform/file_replace.h"
#include "platform/folders.h"
#include "platform/private_file.h"
#include "platform/regular_file.h"

namespace {

// Text fields read from disk end within their width, whatever the file held.
void TerminateTextFields(CameraInfo& info) {
  // field_end points one past each array, so field_end[-1] is that field's last byte.
  for (char* field_end :
       {info.IpAddress + sizeof info.IpAddress, info.MacAddress + sizeof info.MacAddress,
        info.Uuid + sizeof info.Uuid, info.Name + sizeof info.Name, info.Model + sizeof info.Model,
        info.SerialNumber + sizeof info.SerialNumber,
        info.FirmwareVersion + sizeof info.FirmwareVersion, info.NetIp + sizeof info.NetIp,
        info.NetMask + sizeof info.NetMask, info.Gateway + sizeof info.Gateway,
        info.DnsIp1 + sizeof info.DnsIp1, info.DnsIp2 + sizeof info.DnsIp2}) {
    field_end[-1] = '\0';
  }
}

}  // namespace

bool LoadCameraCache(CCameraSearcher* searcher, const std::string& path) {
  std::optional<platform::RegularFile> file = platform::RegularFile::Open(path);
  // An empty file counts as no cache.
  if (!file || file->Size() == 0) {
    return false;
  }
  CameraTableLock lock(*searcher);
  std::uint8_t count_bytes[2] = {};
  file->ReadExactly(count_bytes);
  // Unsigned, as it is written. A file shorter than its count announces holds
  // only the whole records that are there.
  std::uint64_t count = count_bytes[0] | (count_bytes[1] << 8);
  // The file size minus the 2 count bytes, divided by the record size: a 2803-byte file with
  // 1400-byte records holds 2 whole records, so a count of 5 reads 2.
  std::uint64_t whole_records = file->Size() < 2 ? 0 : (file->Size() - 2) / sizeof(CameraInfo);
  std::uint64_t held = std::min(count, whole_records);
  std::uint64_t wanted = std::min<std::uint64_t>(held, kMaxCameras);
  if (held > wanted) {
    platform::DebugPrint("cache file holds %llu cameras, the first %llu are loaded\n",
                         static_cast<unsigned long long>(held),
                         static_cast<unsigned long long>(wanted));
  }
  std::vector<CameraInfo> infos;
  infos.reserve(static_cast<std::size_t>(wanted));
  for (std::uint64_t i = 0; i < wanted; ++i) {
    CameraInfo info;
    // A short read stops the loop and keeps the records read so far.
    if (!file->ReadExactly(std::span(reinterpret_cast<std::uint8_t*>(&info), sizeof info))) {
      break;
    }
    TerminateTextFields(info);
    infos.push_back(info);
  }
  AddCameras(lock, infos);
  // The figure is what the file held, not what was loaded, so WriteCameraCache keeps a file that
  // held more than kMaxCameras.
  searcher->m_cache_file_records = static_cast<std::size_t>(held);
  return true;
}

int WriteCameraCache(CCameraSearcher* searcher, const std::string& path) {
  std::vector<unsigned char> bytes;
  {
    CameraTableLock lock(*searcher);
    // A file that held more cameras than the table takes is only replaced once
    // a search has rebuilt the table (ClearCameras resets the figure).
    if (searcher->m_cameras.size() < searcher->m_cache_file_records) {
      platform::DebugPrint("cache file kept: it holds %zu cameras, the table %zu\n",
                           searcher->m_cache_file_records, searcher->m_cameras.size());
      return 0;
    }
    // Written as two little-endian bytes: 300 cameras give 0x2C, then 0x01.
    auto count = static_cast<std::uint16_t>(searcher->m_cameras.size());
    bytes.reserve(2 + count * sizeof(CameraInfo));
    bytes.push_back(static_cast<unsigned char>(count & 0xFF));
    bytes.push_back(static_cast<unsigned char>(count >> 8));
    for (const auto& record : searcher->m_cameras) {
      const auto* block = reinterpret_cast<const unsigned char*>(&record->Info);
      bytes.insert(bytes.end(), block, block + sizeof record->Info);
    }
  }
  // Runs after the lock is released; its result is 0 or an errno value.
  return platform::ReplaceFileAtomically(path, bytes);
}

bool SaveCameraCache(CCameraSearcher* searcher, const std::string& path) {
  // The user would otherwise only find out at the next start, with an empty list.
  if (int error = WriteCameraCache(searcher, path); error != 0) {
    std::fprintf(stderr, "Velarion: the camera cache %s was not saved: %s\n", path.c_str(),
                 std::strerror(error));
    return false;
  }
  return true;
}

std::string CameraCachePath(std::string_view program_path) {
  // The dot is searched for only within the file name, so "/opt/v.1/prog" gives "cache", not a
  // path inside "/opt/v.".
  std::size_t name_start = platform::LastPathSeparator(program_path);
  name_start = name_start == std::string_view::npos ? 0 : name_start + 1;
  std::size_t dot = program_path.rfind('.');
  if (dot == std::string_view::npos || dot < name_start) {
    return "cache";
  }
  return std::string(program_path.substr(0, dot + 1)) + "cache";
}

std::string UserDataCameraCachePath() {
  std::string folder = platform::UserDataFolder();
  // An empty folder stays empty, so callers can see that no user folder was found.
  return folder.empty() ? folder : folder + "/cache";
}

std::string ProgramCameraCachePath(std::string_view program_path) {
  std::size_t name_start = platform::LastPathSeparator(program_path);
  // A program path without a separator lives in "."; "/prog" gives an empty folder, which is
  // tested as "/".
  std::string folder =
      name_start == std::string_view::npos ? "." : std::string(program_path.substr(0, name_start));
  if (platform::FolderIsWritable(folder.empty() ? "/" : folder)) {
    return CameraCachePath(program_path);
  }
  std::string path = UserDataCameraCachePath();
  if (path.empty()) {
    // With no user data folder, the cache falls back to the file beside the program.
    return CameraCachePath(program_path);
  }
  // A folder that cannot be made shows when the cache is saved.
  platform::MakePrivateFolders(path.substr(0, path.rfind('/')));
  return path;
}
