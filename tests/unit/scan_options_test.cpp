/*
 * Checks ParseScanArguments, which turns command-line words into either ScanOptions or an
 * ArgumentError whose message names the offending option. The accepted cases cover defaults, both
 * the separate and the = spelling of valued options, the read-cache and help commands, and the
 * set-network settings. The error table checks that each bad input is refused with a message
 * holding a given fragment.
 */
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "scan/scan_options.h"

using namespace std::chrono_literals;

namespace {

// Takes the words by value so that a braced list can be passed straight in.
std::variant<ScanOptions, ArgumentError> Parse(std::vector<std::string_view> args) {
  return ParseScanArguments(args);
}

// Records a test failure with the parser's message and returns default ScanOptions, so one
// rejected case does not stop the remaining checks in the test.
ScanOptions Accepted(std::vector<std::string_view> args) {
  auto parsed = Parse(args);
  if (const auto* error = std::get_if<ArgumentError>(&parsed)) {
    ADD_FAILURE() << error->Message;
    return {};
  }
  return std::get<ScanOptions>(parsed);
}

TEST(ScanOptions, SearchOptionsInBothSpellings) {
  ScanOptions defaults = Accepted({});
  EXPECT_EQ(defaults.Command, ScanCommand::Search);
  // With no arguments the search time is 3000 ms, no format is chosen and no interface is named.
  EXPECT_EQ(defaults.Time, 3000ms);
  EXPECT_FALSE(defaults.Details);
  EXPECT_FALSE(defaults.Format.has_value());
  EXPECT_TRUE(defaults.Interfaces.empty());

  // --time takes seconds with a fraction, so 1.5 becomes 1500 ms. --interface may repeat in either
  // spelling and keeps the given order.
  ScanOptions given = Accepted({"--time", "1.5", "--details", "--format=json", "--interface",
                                "eth1", "--interface=eth0", "--cache", "site.cache"});
  EXPECT_EQ(given.Time, 1500ms);
  EXPECT_TRUE(given.Details);
  EXPECT_EQ(given.Format, OutputFormat::Json);
  EXPECT_EQ(given.Interfaces, (std::vector<std::string>{"eth1", "eth0"}));
  EXPECT_EQ(given.CacheFile, "site.cache");

  // --read-cache switches the command and still takes --details and --format.
  ScanOptions read = Accepted({"--read-cache", "site.cache", "--details", "--format", "csv"});
  EXPECT_EQ(read.Command, ScanCommand::ReadCache);
  EXPECT_EQ(read.ReadCacheFile, "site.cache");
  // -h or --help makes the command Help whatever else is given, before or after it.
  EXPECT_EQ(Accepted({"--format", "table", "--help"}).Command, ScanCommand::Help);
  EXPECT_EQ(Accepted({"-h"}).Command, ScanCommand::Help);
  EXPECT_EQ(Accepted({"--details", "-h"}).Command, ScanCommand::Help);
}

TEST(ScanOptions, SetNetworkSettings) {
  // A MAC with single-digit groups in lower case is accepted. Under --dhcp the address and gateway
  // are left as 0.0.0.0.
  ScanOptions dhcp = Accepted({"--set-network", "0:1b:2c:3d:4e:5f", "--dhcp"});
  EXPECT_EQ(dhcp.Command, ScanCommand::SetNetwork);
  EXPECT_TRUE(dhcp.SetNetwork.Dhcp);
  EXPECT_EQ(dhcp.SetNetwork.IpAddress, "0.0.0.0");
  EXPECT_EQ(dhcp.SetNetwork.Gateway, "0.0.0.0");

  // --static takes address/prefix and splits it. Prefix 20 gives twenty leading one bits,
  // 255.255.240.0. Two --dns values fill DnsIp1 and then DnsIp2, and the MAC is kept as written.
  ScanOptions fixed =
      Accepted({"--set-network", "00:1B:2C:3D:4E:5F", "--static", "10.0.0.20/20", "--gateway",
                "10.0.0.1", "--dns", "10.0.0.2", "--dns=10.0.0.3", "--interface", "eth1"});
  const SetNetworkSettings& settings = fixed.SetNetwork;
  EXPECT_FALSE(settings.Dhcp);
  EXPECT_EQ(settings.MacAddress, "00:1B:2C:3D:4E:5F");
  EXPECT_EQ(settings.IpAddress, "10.0.0.20");
  EXPECT_EQ(settings.SubnetMask, "255.255.240.0");
  EXPECT_EQ(settings.Gateway, "10.0.0.1");
  EXPECT_EQ(settings.DnsIp1, "10.0.0.2");
  EXPECT_EQ(settings.DnsIp2, "10.0.0.3");
  EXPECT_EQ(fixed.Interfaces, (std::vector<std::string>{"eth1"}));

  EXPECT_EQ(Accepted({"--set-network", "00:1B:2C:3D:4E:5F", "--static", "10.0.0.20/32", "--gateway",
                      "10.0.0.1"})
                .SetNetwork.SubnetMask,
            "255.255.255.255");
}

TEST(ScanOptions, BadArgumentsAreNamed) {
  struct Case {
    std::vector<std::string_view> Args;
    const char* MessagePart;
  };
  // Each message is matched by a fragment only. Fragments that end in a colon after the option and
  // its value require the message to start by quoting them. An empty value after = counts as
  // missing, and a flag given a value is refused. The MAC check refuses the broadcast address in
  // either case, and it refuses dash separators.
  const Case cases[] = {
      {{"--frmat", "csv"}, "unknown option --frmat"},
      {{"eth0"}, "unexpected argument eth0"},
      {{"--time"}, "--time needs a value"},
      {{"--time="}, "--time needs a value"},
      {{"--time", "0"}, "--time 0:"},
      {{"--time", "-2"}, "--time -2:"},
      {{"--time", "3s"}, "--time 3s:"},
      {{"--time", "nan"}, "--time nan:"},
      {{"--time", "86401"}, "--time 86401:"},
      {{"--time", "1", "--time", "2"}, "--time is given twice"},
      {{"--details=yes"}, "--details takes no value"},
      {{"-h=yes"}, "-h takes no value"},
      {{"-x"}, "unknown option -x"},
      {{"--format", "xml"}, "--format xml:"},
      {{"--read-cache", "a", "--cache", "b"}, "--cache does not go with --read-cache"},
      {{"--read-cache", "a", "--interface", "eth0"}, "--interface does not go with --read-cache"},
      {{"--dhcp"}, "--dhcp goes with --set-network"},
      {{"--gateway", "10.0.0.1"}, "--gateway goes with --set-network"},
      {{"--set-network", "00:1B:2C:3D:4E:5F"}, "either --dhcp or --static"},
      {{"--set-network", "00:1B:2C:3D:4E:5F", "--dhcp", "--static", "10.0.0.2/24"},
       "either --dhcp or --static"},
      {{"--set-network", "00:1B:2C:3D:4E:5F", "--dhcp", "--details"},
       "--details does not go with --set-network"},
      {{"--set-network", "00:1B:2C:3D:4E:5F", "--dhcp", "--dns", "10.0.0.2"},
       "--dns goes with --static"},
      {{"--set-network", "FF:FF:FF:FF:FF:FF", "--dhcp"}, "broadcast address"},
      {{"--set-network", "ff:ff:ff:ff:ff:ff", "--dhcp"}, "broadcast address"},
      {{"--set-network", "00:1B:2C:3D:4E", "--dhcp"}, "not a MAC address"},
      {{"--set-network", "00-1B-2C-3D-4E-5F", "--dhcp"}, "not a MAC address"},
      {{"--set-network", "00:1B:2C:3D:4E:5F", "--static", "10.0.0.20", "--gateway", "10.0.0.1"},
       "--static 10.0.0.20:"},
      {{"--set-network", "00:1B:2C:3D:4E:5F", "--static", "10.0.0.20/33", "--gateway", "10.0.0.1"},
       "prefix length 0 to 32"},
      {{"--set-network", "00:1B:2C:3D:4E:5F", "--static", "10.0.0.300/24", "--gateway", "10.0.0.1"},
       "--static 10.0.0.300/24:"},
      {{"--set-network", "00:1B:2C:3D:4E:5F", "--static", "10.0.0.20/0", "--gateway", "10.0.0.1"},
       "The subnet mask 0.0.0.0"},
      {{"--set-network", "00:1B:2C:3D:4E:5F", "--static", "127.0.0.2/8", "--gateway", "10.0.0.1"},
       "loopback"},
      {{"--set-network", "00:1B:2C:3D:4E:5F", "--static", "10.0.0.20/24"}, "needs --gateway"},
      {{"--set-network", "00:1B:2C:3D:4E:5F", "--static", "10.0.0.20/24", "--gateway", "gateway"},
       "--gateway gateway: not an IPv4 address"},
      {{"--set-network", "00:1B:2C:3D:4E:5F", "--static", "10.0.0.20/24", "--gateway", "10.0.0.1",
        "--dns", "1.1.1.1", "--dns", "8.8.8.8", "--dns", "9.9.9.9"},
       "more than twice"},
      {{"--set-network", "00:1B:2C:3D:4E:5F", "--static", "10.0.0.20/24", "--gateway", "10.0.0.1",
        "--dns", "1.1.1"},
       "--dns 1.1.1: not an IPv4 address"},
  };
  // The joined arguments go into the trace so a failing case names its input. The ASSERT stops the
  // loop at the first case that parses without an error.
  for (const Case& c : cases) {
    std::string joined;
    for (std::string_view arg : c.Args) {
      joined += std::string(arg) + " ";
    }
    SCOPED_TRACE(joined);
    auto parsed = Parse(c.Args);
    ASSERT_TRUE(std::holds_alternative<ArgumentError>(parsed));
    const std::string& message = std::get<ArgumentError>(parsed).Message;
    EXPECT_NE(message.find(c.MessagePart), std::string::npos) << message;
  }
}

}  // namespace
