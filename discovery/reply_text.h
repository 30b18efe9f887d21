#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Rules shared by the text replies of WS-Discovery and SSDP.

// The uuid prefix of the maker's cameras; replies of other devices lack it.
inline constexpr std::string_view kCameraUuidPrefix = "1419D68A-1DDF-11BF-A10F-";

// Longest element name, uuid or port text a reply may carry; longer ones make
// the reply ignored.
inline constexpr std::size_t kMaxReplyTextLength = 255;

// What a reply tells about the camera that sent it.
struct CameraSighting {
  std::string Uuid;
  std::int32_t WebPort = 0;
};

// Whether a reply's uuid fits the hardware address mac that the neighbour table
// gives for its sender. A uuid of the maker's form names its camera's MAC in the
// twelve hexadecimal digits after kCameraUuidPrefix; where several devices share
// one address the table names only one of them, and a uuid that names another MAC
// comes from another device than mac: false. True when the uuid names no MAC.
bool UuidFitsSenderMac(std::string_view uuid, std::string_view mac);

// Hands the hardware address of a datagram's sender, in the MacAddress form, to
// report: at once when it is known, later on the same receive thread when the
// kernel is still resolving it, never when it cannot be had. A handler asks only
// for a datagram that describes a camera, so that other datagrams, whatever
// their sender, cost no look-up and no ARP request.
using MacReport = std::function<void(std::string_view mac)>;
using SenderMacLookup = std::function<void(MacReport report)>;

class CCameraSearcher;

// Reports camera, seen in a reply from sender, to the table once mac hands over
// the sender's hardware address, unless its uuid names another MAC: that reply
// comes from one of several devices at one address, and that camera's vendor
// reply, which carries its MAC, reports it.
void ReportSightingOfSender(const SenderMacLookup& mac, CCameraSearcher* searcher,
                            std::string_view sender, CameraSighting camera);

// The datagram as text: it ends at its first NUL, if any.
std::string_view DatagramText(std::string_view datagram);

// The web port named between the end of "http://" and the start of the path: the
// digits after the first ":" (0 when none follow), or 80 without a ":". Nothing
// when the text after the ":" is too long or the number does not fit 32 bits.
std::optional<std::int32_t> ReadWebPort(std::string_view host_and_port);
