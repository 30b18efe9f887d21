/*
 * Builds and tears down the socket-free searcher the handler fuzz targets share: the constructor
 * marks a search running and seeds two cameras under the table lock, and the destructor checks the
 * table's promises under that lock before destroying the searcher.
 */
#include "fuzz/support/seeded_table.h"

#include "fuzz/support/camera_fields.h"
#include "fuzz/support/fuzz_check.h"

namespace {

void AddSeededCamera(CameraTableLock& lock, std::string_view ip, std::int32_t port,
                     std::string_view mac, std::string_view uuid, bool need_broadcast_data) {
  CameraInfo info = EmptyCameraInfo();
  SetFieldText(info.IpAddress, ip);
  info.WebPort = port;
  SetFieldText(info.MacAddress, mac);
  SetFieldText(info.Uuid, uuid);
  SetFieldText(info.Name, "seeded");
  std::int32_t id = AddCamera(lock, &info, false);
  FindCamera(lock, id)->NeedUdpBroadcastData = need_broadcast_data ? 1 : 0;
}

// Two records count as the same camera only when both MAC and Uuid match, letters compared without
// regard to case.
bool IsSameCamera(const CameraInfo& a, const CameraInfo& b) {
  return EqualsIgnoringCase(FieldText(a.MacAddress), FieldText(b.MacAddress)) &&
         EqualsIgnoringCase(FieldText(a.Uuid), FieldText(b.Uuid));
}

}  // namespace

SeededTable::SeededTable() : m_searcher(NewTableOnlySearcher(m_host)) {
  m_host.search_running = true;
  m_searcher->m_local_mac = kFuzzLocalMac;
  CameraTableLock lock(*m_searcher);
  AddSeededCamera(lock, kFuzzSenders[0].Address, 80, kFuzzSenders[0].Mac,
                  "1419D68A-1DDF-11BF-A10F-001B2C3D4E5F", true);
  // The second camera shares the first sender's address but has its own MAC and Uuid, so
  // IsSameCamera tells the two apart.
  AddSeededCamera(lock, kFuzzSenders[0].Address, 8080, "00:1B:2C:3D:4E:60",
                  "1419D68A-1DDF-11BF-A10F-001B2C3D4E60", false);
}

SeededTable::~SeededTable() {
  {
    CameraTableLock lock(*m_searcher);
    const auto& cameras = m_searcher->m_cameras;
    FUZZ_CHECK(cameras.size() <= kMaxCameras);
    for (std::size_t i = 0; i < cameras.size(); ++i) {
      FUZZ_CHECK(HasTerminatedFields(cameras[i]->Info));
      // Each pair is compared once, j starting just after i.
      for (std::size_t j = i + 1; j < cameras.size(); ++j) {
        FUZZ_CHECK(!IsSameCamera(cameras[i]->Info, cameras[j]->Info));
      }
    }
  }
  DestroySearcher(m_searcher);
}

SenderMacLookup SeededTable::MacOf(const FuzzSender& sender) {
  return [mac = sender.Mac](const MacReport& report) { report(mac); };
}
