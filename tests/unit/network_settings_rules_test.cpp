/*
 * Checks which address and subnet mask the rules refuse because they would cut a camera off. It
 * also checks the warnings for an address already in use or a gateway outside the subnet. A last
 * test covers the byte order between dotted text and the host-order numbers the rules take.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera_web/network_settings_rules.h"
#include "platform/ipv4.h"

namespace {

// value() throws on text that does not parse, so a mistyped case ends the test with an exception
// rather than a wrong number.
std::uint32_t Host(const char* dotted) {
  return platform::HostOrderOf(platform::ParseIpv4(dotted).value());
}

struct RuleCase {
  const char* Ip;
  const char* Mask;
  std::optional<CutOffField> Refused;
  const char* MessagePart;  // a piece the message must hold when refused
};

TEST(NetworkSettingsRules, RefusesSettingsThatCutTheCameraOff) {
  const RuleCase cases[] = {
      {"192.168.1.10", "255.255.255.0", std::nullopt, ""},
      {"10.0.0.1", "255.0.0.0", std::nullopt, ""},
      {"10.0.0.1", "255.255.255.255", std::nullopt, ""},  // a host route is still a mask
      {"10.0.0.1", "128.0.0.0", std::nullopt, ""},
      {"223.255.255.254", "255.255.255.252", std::nullopt, ""},
      {"240.0.0.1", "255.255.255.0", std::nullopt, ""},  // just past the multicast range
      {"0.0.0.0", "255.255.255.0", CutOffField::IpAddress, "The IP address 0.0.0.0 "},
      {"255.255.255.255", "255.255.255.0", CutOffField::IpAddress, "broadcast"},
      {"127.0.0.1", "255.0.0.0", CutOffField::IpAddress, "The IP address 127.0.0.1 "},
      {"127.255.1.2", "255.255.255.0", CutOffField::IpAddress, "loopback"},
      {"224.0.0.1", "255.255.255.0", CutOffField::IpAddress, "multicast"},
      {"239.255.255.250", "255.255.255.0", CutOffField::IpAddress, "239.255.255.250"},
      {"192.168.1.10", "0.0.0.0", CutOffField::SubnetMask, "The subnet mask 0.0.0.0 "},
      {"192.168.1.10", "255.0.255.0", CutOffField::SubnetMask, "255.0.255.0"},
      {"192.168.1.10", "0.255.255.255", CutOffField::SubnetMask, "0.255.255.255"},
      {"192.168.1.10", "255.255.255.254", std::nullopt, ""},
      {"192.168.1.10", "255.255.254.1", CutOffField::SubnetMask, "255.255.254.1"},
      // Both wrong: the address is named first, as it comes first in the dialog.
      {"0.0.0.0", "0.0.0.0", CutOffField::IpAddress, "0.0.0.0"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(std::string(c.Ip) + " / " + c.Mask);
    std::optional<CutOffSetting> found = FindCutOffSettings(Host(c.Ip), Host(c.Mask));
    ASSERT_EQ(found.has_value(), c.Refused.has_value());
    if (found) {
      EXPECT_EQ(found->Field, *c.Refused);
      EXPECT_NE(found->Message.find(c.MessagePart), std::string::npos) << found->Message;
      // Every refusal, whichever field it names, must say what it would do to the camera.
      EXPECT_NE(found->Message.find("cut the camera off the network"), std::string::npos);
    }
  }
}

TEST(Ipv4Order, HostOrderPutsTheFirstOctetInTheHighByte) {
  // 192, 168, 1 and 10 are C0, A8, 01 and 0A in hex, so the first octet sits in the top byte;
  // NetworkOrderOf turns the number back for FormatIpv4.
  EXPECT_EQ(Host("192.168.1.10"), 0xC0A8010Au);
  EXPECT_EQ(platform::FormatIpv4(platform::NetworkOrderOf(0xC0A8010Au)), "192.168.1.10");
}

TEST(SettingsWarnings, NameAnAddressInUseAndAGatewayOutsideTheSubnet) {
  struct Case {
    const char *ip, *mask, *gateway, *used_by;
    std::vector<std::string> starts;
  };
  for (const Case& c : std::vector<Case>{
           {"10.77.1.20", "255.255.255.0", "10.77.1.1", "", {}},
           {"10.77.1.20", "255.255.255.0", "0.0.0.0", "", {}},  // no gateway
           {"10.77.1.20", "255.255.0.0", "10.77.200.1", "", {}},
           {"10.77.1.20",
            "255.255.255.0",
            "10.77.1.1",
            "Lobby",
            {"The IP address 10.77.1.20 is already used by Lobby"}},
           {"10.77.1.20",
            "255.255.255.0",
            "10.77.2.1",
            "",
            {"The default gateway 10.77.2.1 is outside the subnet of 10.77.1.20"}},
           {"10.77.1.20",
            "255.255.255.0",
            "192.168.1.1",
            "Gate",
            {"The IP address 10.77.1.20 is already used by Gate",
             "The default gateway 192.168.1.1 is outside"}},
       }) {
    std::vector<std::string> warnings =
        FindSettingsWarnings(Host(c.ip), Host(c.mask), Host(c.gateway), c.used_by);
    ASSERT_EQ(warnings.size(), c.starts.size()) << c.ip << " " << c.gateway;
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_TRUE(warnings[i].starts_with(c.starts[i])) << warnings[i];
    }
  }
}

}  // namespace
