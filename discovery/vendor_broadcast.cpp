/*
 * Builds, sends and reads the packets of the vendor's UDP protocol. BuildVendorPacket puts the
 * 24-byte header before a payload (the search request or the one from BuildSetNetworkPayload), and
 * SendBroadcast sends the packet out of every vendor socket. On receipt, HandleBroadcastReply has
 * ParseVendorSearchReply check the header and read the items through ReceivedBytes and ReadItems.
 * It then reports the camera and, under the table lock, fills the details of the matching records
 * that need them through FillRecord.
 */
#include "discovery/vendor_broadcast.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "discovery/camera_searcher.h"
#include "platform/debug_output.h"

namespace {

const platform::Ipv4Address kLimitedBroadcast = *platform::ParseIpv4("255.255.255.255");

// Header layout: the 10-byte identifier at 0, the target hardware address at 10, the sender's at
// 16, and the big-endian payload length in bytes 22 and 23.
constexpr std::size_t kTargetOffset = 10;
constexpr std::size_t kSenderOffset = 16;
constexpr std::size_t kPayloadLengthLowOffset = 23;
constexpr std::array<std::uint8_t, 3> kSearchReplyMarker = {0x03, 0x01, 0x01};
// Items start at 27, right after the header and the reply marker.
constexpr std::size_t kItemAreaOffset = kVendorHeaderSize + kSearchReplyMarker.size();
constexpr std::int32_t kVendorWebPort = 80;

enum ItemType : std::uint8_t {
  kModelItem = 0,
  kSerialNumberItem = 1,
  kFirmwareVersionItem = 3,
  kDhcpItem = 5,
  kNetIpItem = 6,
  kNetMaskItem = 7,
  kGatewayItem = 8,
  kDnsIp1Item = 9,
  kDnsIp2Item = 10,
};
constexpr std::size_t kTextItemLength = 58;
// Value length of each known item type (0 to 10).
constexpr std::array<std::size_t, 11> kItemValueLength = {58, 58, 16, 58, 6, 1, 4, 4, 4, 4, 4};

// Reads a received buffer; a position outside it reads as zero, as the bytes
// after a datagram in the zero-filled receive buffer do.
class ReceivedBytes {
 public:
  explicit ReceivedBytes(std::span<const std::uint8_t> buffer) : m_buffer(buffer) {}

  std::uint8_t At(std::size_t position) const {
    // Reading past the end returns 0 and never faults, so the parsers can use fixed offsets on a
    // datagram of any length.
    return position < m_buffer.size() ? m_buffer[position] : 0;
  }

  template <std::size_t N>
  bool Equals(std::size_t position, const std::array<std::uint8_t, N>& expected) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (At(position + i) != expected[i]) {
        return false;
      }
    }
    return true;
  }

  // A NUL-padded text value: at most width characters, up to the first NUL.
  std::string Text(std::size_t position, std::size_t width) const {
    std::string text;
    // Stops at width characters even without a NUL, so a value filling all 58 bytes gives 58
    // characters.
    for (std::size_t i = 0; i < width && At(position + i) != 0; ++i) {
      text += static_cast<char>(At(position + i));
    }
    return text;
  }

  // Four bytes in written order as "%d.%d.%d.%d".
  std::string DottedAddress(std::size_t position) const {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", At(position), At(position + 1),
                  At(position + 2), At(position + 3));
    return text;
  }

 private:
  std::span<const std::uint8_t> m_buffer;
};

// Reads the items of a search reply into reply. The area's length comes from the
// low byte of the payload length only; a later item of a type overrides an
// earlier one, and a type above 10 ends the reading.
void ReadItems(const ReceivedBytes& bytes, VendorSearchReply& reply) {
  // The payload length also counts the 3-byte marker, so a low byte of 64 leaves 61 bytes of
  // items; a low byte under 3 gives a negative length, and no item is read.
  const int area_length = static_cast<int>(bytes.At(kPayloadLengthLowOffset)) - 3;
  reply.NetIp = reply.NetMask = reply.Gateway = reply.DnsIp1 = reply.DnsIp2 = "0.0.0.0";
  for (int offset = 0; offset < area_length;) {
    const std::size_t item = kItemAreaOffset + static_cast<std::size_t>(offset);
    const std::uint8_t type = bytes.At(item);
    // An unknown type has no known length, so the items after it cannot be found.
    if (type >= kItemValueLength.size()) {
      break;
    }
    const std::size_t value = item + 1;
    switch (type) {
      case kModelItem:
        reply.Model = bytes.Text(value, kTextItemLength);
        break;
      case kSerialNumberItem:
        reply.SerialNumber = bytes.Text(value, kTextItemLength);
        break;
      case kFirmwareVersionItem:
        reply.FirmwareVersion = bytes.Text(value, kTextItemLength);
        break;
      case kDhcpItem:
        reply.DhcpEnable = bytes.At(value) != 0 ? 1 : 0;
        break;
      case kNetIpItem:
        reply.NetIp = bytes.DottedAddress(value);
        break;
      case kNetMaskItem:
        reply.NetMask = bytes.DottedAddress(value);
        break;
      case kGatewayItem:
        reply.Gateway = bytes.DottedAddress(value);
        break;
      case kDnsIp1Item:
        reply.DnsIp1 = bytes.DottedAddress(value);
        break;
      case kDnsIp2Item:
        reply.DnsIp2 = bytes.DottedAddress(value);
        break;
      default:  // types 2 and 4 are skipped unread
        break;
    }
    // Example: a model item at offset 0 moves on to offset 60 (1 + 58), which is read only if the
    // area is longer than 60 bytes. An item that crosses the area's end is still read whole, as
    // zeros past the datagram.
    offset += 1 + static_cast<int>(kItemValueLength[type]);
  }
}

// Fills a flagged record from the reply, announcing each shown detail.
void FillRecord(CCameraSearcher* searcher, MySearchResult& record, std::string_view sender,
                const VendorSearchReply& reply) {
  CameraInfo& info = record.Info;
  // The list then shows the camera's address as its name.
  SetFieldText(info.Name, sender);
  // Each shown field is set before its notice is posted, so a reader of the notice sees the new
  // text.
  PostCameraNotify(searcher, CAMERA_NAME_CHANGED, record.Id);
  SetFieldText(info.Model, reply.Model);
  PostCameraNotify(searcher, CAMERA_MODEL_CHANGED, record.Id);
  SetFieldText(info.SerialNumber, reply.SerialNumber);
  PostCameraNotify(searcher, CAMERA_SERIAL_CHANGED, record.Id);
  SetFieldText(info.FirmwareVersion, reply.FirmwareVersion);
  PostCameraNotify(searcher, CAMERA_VERSION_CHANGED, record.Id);
  info.DhcpEnable = reply.DhcpEnable;
  SetFieldText(info.NetIp, reply.NetIp);
  SetFieldText(info.NetMask, reply.NetMask);
  SetFieldText(info.Gateway, reply.Gateway);
  SetFieldText(info.DnsIp1, reply.DnsIp1);
  SetFieldText(info.DnsIp2, reply.DnsIp2);
  // The address fields are set without their own notices; this last call reports that the whole
  // set has been read.
  ReportCameraDetailsRead(searcher, record.Id);
}

}  // namespace

std::vector<std::uint8_t> BuildVendorPacket(const platform::HardwareAddress& target,
                                            const platform::HardwareAddress& sender,
                                            std::span<const std::uint8_t> payload) {
  // Header plus payload: the 2-byte search request gives a 26-byte packet whose length bytes are
  // 0x00 0x02.
  std::vector<std::uint8_t> packet(kVendorHeaderSize + payload.size());
  auto out = std::copy(kVendorProtocolId.begin(), kVendorProtocolId.end(), packet.begin());
  out = std::copy(target.begin(), target.end(), out);
  out = std::copy(sender.begin(), sender.end(), out);
  *out++ = static_cast<std::uint8_t>(payload.size() >> 8);
  *out++ = static_cast<std::uint8_t>(payload.size() & 0xFF);
  std::copy(payload.begin(), payload.end(), out);
  return packet;
}

void SendBroadcast(CCameraSearcher* searcher, const platform::HardwareAddress& target,
                   std::span<const std::uint8_t> payload) {
  if (searcher == nullptr) {
    return;
  }
  std::vector<std::uint8_t> packet = BuildVendorPacket(target, searcher->m_local_mac, payload);
  // The i-th socket is sent from the i-th local address, so the two lists must stay in the same
  // order. A failed send is only printed and does not stop the others.
  for (std::size_t i = 0; i < searcher->m_UDP_BROADCAST_SEND_socks.size(); ++i) {
    int result = platform::SendDatagramFrom(searcher->m_UDP_BROADCAST_SEND_socks[i], packet,
                                            searcher->m_local_addrs[i], kLimitedBroadcast,
                                            kVendorBroadcastPort);
    platform::DebugPrint("send broadcast : %d\n", result);
  }
}

std::optional<platform::HardwareAddress> ParseMacText(std::string_view text) {
  platform::HardwareAddress address{};
  for (std::size_t i = 0; i < address.size(); ++i) {
    // The first five parts end at the next ":", and the sixth takes the rest. For example,
    // "a:1B:..." gives 0x0A and then 0x1B. A sixth part such as "5F:7" is too long and a part such
    // as "5:" has a non-hex digit, so trailing text is refused.
    std::size_t part_end = i + 1 < address.size() ? text.find(':') : text.size();
    std::string_view part = text.substr(0, part_end);
    // A missing ":" before the sixth part makes find return npos; substr then takes the whole
    // text, so that part is refused by the npos test rather than by its length.
    if (part.empty() || part.size() > 2 || part_end == std::string_view::npos) {
      return std::nullopt;
    }
    unsigned value = 0;
    for (char c : part) {
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else {
        return std::nullopt;
      }
      value = value * 16 + digit;
    }
    address[i] = static_cast<std::uint8_t>(value);
    // For the sixth part part_end equals the text's size, and min keeps remove_prefix inside the
    // text.
    text.remove_prefix(std::min(part_end + 1, text.size()));
  }
  return address;
}

std::optional<std::array<std::uint8_t, kSetNetworkPayloadSize>> BuildSetNetworkPayload(
    bool dhcp, std::string_view ip, std::string_view mask, std::string_view gateway,
    std::string_view dns1, std::string_view dns2) {
  std::array<std::uint8_t, kSetNetworkPayloadSize> payload{};
  // Bytes 0 to 2 lead the payload, the third holding the DHCP flag. Five 6-byte address entries
  // follow, with tags 3 to 7 in the order ip, mask, gateway, dns1, dns2: 3 + 5 * 6 = 33 bytes.
  payload[0] = 0x02;
  payload[1] = 0x02;
  payload[2] = dhcp ? 1 : 0;
  std::size_t offset = 3;
  std::uint8_t tag = 0x03;
  for (std::string_view text : {ip, mask, gateway, dns1, dns2}) {
    std::optional<platform::Ipv4Address> address = platform::ParseIpv4(text);
    if (!address) {
      return std::nullopt;
    }
    payload[offset] = 0x02;
    payload[offset + 1] = tag++;
    // Network order holds the four numbers in written order.
    std::memcpy(&payload[offset + 2], &*address, 4);
    offset += 6;
  }
  return payload;
}

bool SendSetNetwork(CCameraSearcher* searcher, std::string_view mac, bool dhcp, std::string_view ip,
                    std::string_view mask, std::string_view gateway, std::string_view dns1,
                    std::string_view dns2) {
  std::optional<platform::HardwareAddress> target = ParseMacText(mac);
  // Both are parsed before the check, and a failure of either sends nothing.
  auto payload = BuildSetNetworkPayload(dhcp, ip, mask, gateway, dns1, dns2);
  if (!target || *target == kBroadcastTarget || !payload) {
    return false;
  }
  SendBroadcast(searcher, *target, *payload);
  return true;
}

std::optional<VendorSearchReply> ParseVendorSearchReply(
    std::span<const std::uint8_t> buffer, const platform::HardwareAddress& local_mac) {
  ReceivedBytes bytes(buffer);
  // Replies to other hosts' requests are addressed to their hardware address.
  if (!bytes.Equals(0, kVendorProtocolId) || !bytes.Equals(kTargetOffset, local_mac) ||
      !bytes.Equals(kVendorHeaderSize, kSearchReplyMarker)) {
    return std::nullopt;
  }
  std::array<std::uint8_t, 6> camera{};
  for (std::size_t i = 0; i < camera.size(); ++i) {
    camera[i] = bytes.At(kSenderOffset + i);
  }
  VendorSearchReply reply;
  reply.MacText = FormatMacText(camera);
  // The prefix text equals kCameraUuidPrefix, and the sender's six bytes as upper-case hex digits
  // follow it. That is the same form WS-Discovery and SSDP replies carry, so all three protocols
  // name the camera alike. 37 characters fit the 64-byte buffer.
  char uuid[64];
  std::snprintf(uuid, sizeof uuid, "1419D68A-1DDF-11BF-A10F-%02X%02X%02X%02X%02X%02X", camera[0],
                camera[1], camera[2], camera[3], camera[4], camera[5]);
  reply.Uuid = uuid;
  ReadItems(bytes, reply);
  return reply;
}

void HandleBroadcastReply(std::string_view sender, std::span<const std::uint8_t> buffer,
                          CCameraSearcher* searcher) {
  std::optional<VendorSearchReply> reply = ParseVendorSearchReply(buffer, searcher->m_local_mac);
  if (!reply) {
    return;
  }
  // The protocol carries no web port: a new camera gets 80, a known one at the
  // same address keeps the port that another method reported.
  ReportCamera(searcher, sender, kVendorWebPort, reply->MacText, reply->Uuid,
               SightingPort::Default);

  const std::string sender_text(sender);
  CameraTableLock lock(*searcher);
  // More than one record may carry this MAC, and each of them is checked.
  for (const auto& record : searcher->m_cameras) {
    // Case is ignored because the record's MacAddress text may have been written in another case
    // than FormatMacText gives.
    if (!EqualsIgnoringCase(FieldText(record->Info.MacAddress), reply->MacText)) {
      continue;
    }
    if (record->NeedUdpBroadcastData.load() == 1) {
      platform::DebugPrint("%s : NeedUdpBroadcastData = 0\n", sender_text.c_str());
      // Clearing the flag before filling means only the first reply after a record is flagged
      // fills it.
      record->NeedUdpBroadcastData = 0;
      FillRecord(searcher, *record, sender, *reply);
    } else if (IsAddressShared(lock, *record)) {
      // Its worker takes nothing from HTTP answers: every reply brings its details.
      FillRecord(searcher, *record, sender, *reply);
    }
  }
}
