/*
 * Checks PlanBatchAddresses against a table of cases. Each case gives a first address, a mask, a
 * camera count and the addresses already in use, and expects either the planned consecutive
 * addresses or the refused field with a piece of its message. Addresses go in as host-order
 * numbers and come back out as dotted text, so the table reads in dotted form.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "camera_web/batch_addresses.h"
#include "platform/ipv4.h"

namespace {

// value() throws on malformed text, so a typo in the table fails the test rather than planning
// from some other number.
std::uint32_t Host(const std::string& dotted) {
  return platform::HostOrderOf(platform::ParseIpv4(dotted).value());
}

// FormatIpv4 takes network order, so each host-order address is converted back first.
std::vector<std::string> DottedAll(const std::vector<std::uint32_t>& host_order) {
  std::vector<std::string> dotted;
  for (std::uint32_t address : host_order) {
    dotted.push_back(platform::FormatIpv4(platform::NetworkOrderOf(address)));
  }
  return dotted;
}

struct PlanCase {
  const char* First;
  const char* Mask;
  std::size_t Count;
  std::vector<std::string> Used;
  // An empty Planned with no Refused is the zero-camera case, which plans nothing and refuses
  // nothing.
  std::vector<std::string> Planned;  // empty: refused
  std::optional<CutOffField> Refused;
  const char* MessagePart;  // a piece the refusal must hold
};

TEST(BatchAddresses, ConsecutiveFreeAddressesWithinTheSubnet) {
  const PlanCase cases[] = {
      {"10.0.0.10", "255.255.255.0", 3, {}, {"10.0.0.10", "10.0.0.11", "10.0.0.12"}, {}, ""},
      {"10.0.0.10",
       "255.255.255.0",
       3,
       {"10.0.0.10", "10.0.0.12", "10.0.0.99", "10.0.1.11"},
       {"10.0.0.11", "10.0.0.13", "10.0.0.14"},
       {},
       ""},
      // Never the subnet's network or broadcast address.
      {"10.0.0.0", "255.255.255.0", 2, {}, {"10.0.0.1", "10.0.0.2"}, {}, ""},
      {"10.0.0.253", "255.255.255.0", 2, {}, {"10.0.0.253", "10.0.0.254"}, {}, ""},
      {"10.0.0.253",
       "255.255.255.0",
       3,
       {},
       {},
       CutOffField::IpAddress,
       "The subnet of 10.0.0.253 with mask 255.255.255.0 has only 2 free addresses from "
       "10.0.0.253 on, and 3 cameras need one each."},
      {"10.0.0.254",
       "255.255.255.0",
       2,
       {"10.0.0.254"},
       {},
       CutOffField::IpAddress,
       "has no free address from 10.0.0.254 on, and 2 cameras"},
      {"10.0.0.255",
       "255.255.255.0",
       1,
       {},
       {},
       CutOffField::IpAddress,
       "no free address from 10.0.0.255 on, and 1 camera needs one."},
      {"10.0.0.4", "255.255.255.252", 2, {}, {"10.0.0.5", "10.0.0.6"}, {}, ""},
      {"10.0.0.5", "255.255.255.252", 3, {}, {}, CutOffField::IpAddress, "only 2 free addresses"},
      {"10.0.0.4", "255.255.255.254", 1, {}, {}, CutOffField::IpAddress, "no free address"},
      {"10.0.0.4", "255.255.255.255", 1, {}, {}, CutOffField::IpAddress, "no free address"},
      // A subnet that ends at the last address there is.
      {"255.255.255.252", "255.255.255.252", 2, {}, {"255.255.255.253", "255.255.255.254"}, {}, ""},
      // Loopback addresses inside a wide subnet are no camera's.
      {"126.255.255.254",
       "254.0.0.0",
       3,
       {},
       {},
       CutOffField::IpAddress,
       "only 2 free addresses from 126.255.255.254 on"},
      {"10.0.0.10", "255.255.255.0", 0, {}, {}, {}, ""},
      // First address and mask are judged as for one camera.
      {"127.0.0.1", "255.0.0.0", 1, {}, {}, CutOffField::IpAddress, "loopback"},
      {"10.0.0.10", "255.0.255.0", 1, {}, {}, CutOffField::SubnetMask, "255.0.255.0"},
  };
  // Each case builds its own used set, so no case sees another's addresses.
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(std::string(c.First) + " / " + c.Mask + " x " + std::to_string(c.Count));
    std::unordered_set<std::uint32_t> used;
    for (const std::string& address : c.Used) {
      used.insert(Host(address));
    }
    BatchAddressPlan plan = PlanBatchAddresses(Host(c.First), Host(c.Mask), c.Count, used);
    EXPECT_EQ(DottedAll(plan.Addresses), c.Planned);
    // An ASSERT, so that *c.Refused below is read only when the case names a field.
    ASSERT_EQ(plan.Refusal.has_value(), c.Refused.has_value());
    if (plan.Refusal) {
      EXPECT_EQ(plan.Refusal->Field, *c.Refused);
      // MessagePart is matched as a substring anywhere in the message.
      EXPECT_NE(plan.Refusal->Message.find(c.MessagePart), std::string::npos)
          << plan.Refusal->Message;
    }
  }
}

}  // namespace
