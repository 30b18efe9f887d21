/*
 * Tests every text field of a CameraInfo for a terminator within its array width, using
 * FieldText's length.
 */
#include "fuzz/support/camera_fields.h"

namespace {

template <std::size_t N>
bool IsTerminated(const char (&field)[N]) {
  // FieldText shorter than N means a terminator lies inside the array.
  return FieldText(field).size() < N;
}

}  // namespace

bool HasTerminatedFields(const CameraInfo& info) {
  return IsTerminated(info.IpAddress) && IsTerminated(info.MacAddress) && IsTerminated(info.Uuid) &&
         IsTerminated(info.Name) && IsTerminated(info.Model) && IsTerminated(info.SerialNumber) &&
         IsTerminated(info.FirmwareVersion) && IsTerminated(info.NetIp) &&
         IsTerminated(info.NetMask) && IsTerminated(info.Gateway) && IsTerminated(info.DnsIp1) &&
         IsTerminated(info.DnsIp2);
}
