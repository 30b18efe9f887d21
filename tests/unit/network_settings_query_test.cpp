/*
 * Checks the query sent to a camera to change its network settings. The new and old DHCP flags of
 * a SetNetworkThreadData job pick one of three forms.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "camera_web/network_settings_worker.h"

namespace {

struct QueryCase {
  std::uint8_t NewDhcp;
  std::uint8_t OldDhcp;
  const char* Query;
};

TEST(NetworkSettingsQuery, TheTwoFlagsChooseTheForm) {
  // Any nonzero new flag, 2 included, sends only dhcpenable=1. A zero new flag sends the static
  // fields, led by dhcpenable=0 only when the old flag was nonzero.
  const QueryCase cases[] = {
      {1, 0, "dhcpenable=1"},
      {1, 1, "dhcpenable=1"},
      {2, 0, "dhcpenable=1"},
      {0, 1,
       "dhcpenable=0&netip=10.0.0.8&netmask=255.255.255.255&gateway=10.0.0.1&dnsip1=10.0.0.2"
       "&dnsip2=10.0.0.3"},
      // A DhcpEnable from an old cache file may hold any byte: not 0 counts as on.
      {0, 7,
       "dhcpenable=0&netip=10.0.0.8&netmask=255.255.255.255&gateway=10.0.0.1&dnsip1=10.0.0.2"
       "&dnsip2=10.0.0.3"},
      {0, 0,
       "netip=10.0.0.8&netmask=255.255.255.255&gateway=10.0.0.1&dnsip1=10.0.0.2&dnsip2=10.0.0.3"},
  };
  for (const QueryCase& c : cases) {
    SetNetworkThreadData job;
    job.NewDhcpEnable = c.NewDhcp;
    job.OldDhcpEnable = c.OldDhcp;
    std::strcpy(job.NewIp, "10.0.0.8");
    std::strcpy(job.NewNetMask, "255.255.255.255");  // fills the field up to its terminator
    std::strcpy(job.NewGateway, "10.0.0.1");
    std::strcpy(job.NewDns1, "10.0.0.2");
    std::strcpy(job.NewDns2, "10.0.0.3");
    EXPECT_EQ(NetworkSettingsQuery(job), c.Query)
        << "new " << int{c.NewDhcp} << ", old " << int{c.OldDhcp};
  }
}

}  // namespace
