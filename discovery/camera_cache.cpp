#include "discovery/camera_cache.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "discovery/camera_searcher.h"
#include "discovery/camera_table.h"
#include "platform/file_replace.h"

namespace {

// Text fields read from disk end within their width, whatever the file held.
void TerminateTextFields(CameraInfo& info) {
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
  std::ifstream file(path, std::ios::binary);
  if (!file || file.peek() == std::ifstream::traits_type::eof()) {
    return false;
  }
  CameraTableLock lock(*searcher);
  unsigned char count_bytes[2] = {};
  file.read(reinterpret_cast<char*>(count_bytes), sizeof count_bytes);
  auto count = static_cast<std::int16_t>(count_bytes[0] | (count_bytes[1] << 8));
  // A file shorter than its count announces yields the whole records it holds.
  for (int i = 0; i < count; ++i) {
    CameraInfo info;
    if (!file.read(reinterpret_cast<char*>(&info), sizeof info)) {
      break;
    }
    TerminateTextFields(info);
    AddCamera(lock, &info, false);
  }
  return true;
}

void SaveCameraCache(CCameraSearcher* searcher, const std::string& path) {
  std::vector<unsigned char> bytes;
  {
    CameraTableLock lock(*searcher);
    auto count = static_cast<std::uint16_t>(searcher->m_cameras.size());
    bytes.reserve(2 + count * sizeof(CameraInfo));
    bytes.push_back(static_cast<unsigned char>(count & 0xFF));
    bytes.push_back(static_cast<unsigned char>(count >> 8));
    for (const auto& record : searcher->m_cameras) {
      const auto* block = reinterpret_cast<const unsigned char*>(&record->Info);
      bytes.insert(bytes.end(), block, block + sizeof record->Info);
    }
  }
  platform::ReplaceFileAtomically(path, bytes);
}

std::string CameraCachePath(std::string_view program_path) {
  std::size_t name_start = program_path.find_last_of('/');
  name_start = name_start == std::string_view::npos ? 0 : name_start + 1;
  std::size_t dot = program_path.rfind('.');
  if (dot == std::string_view::npos || dot < name_start) {
    return "cache";
  }
  return std::string(program_path.substr(0, dot + 1)) + "cache";
}
