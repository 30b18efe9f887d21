// velarion-scan --set-network: the vendor broadcast message that gives one
// camera new network settings, for a camera whose web interface cannot be reached.
#include <cstdio>
#include <string_view>

#include "discovery/vendor_broadcast.h"
#include "scan/scan_commands.h"
#include "scan/scan_host.h"
#include "scan/scan_searcher.h"

namespace {

// The confirmation's setting names, padded to one column.
constexpr std::size_t kNameWidth = 13;

}  // namespace

int RunSetNetwork(const ScanOptions& options) {
  const SetNetworkSettings& settings = options.SetNetwork;
  ScanHost host;
  ScanSearcher searcher(host, ContactlessCameraWorker, options.Interfaces);
  if (searcher.Get() == nullptr) {
    return 1;
  }
  // The arguments were checked when they were read, so the message goes out.
  if (!SendSetNetwork(searcher.Get(), settings.MacAddress, settings.Dhcp, settings.IpAddress,
                      settings.SubnetMask, settings.Gateway, settings.DnsIp1, settings.DnsIp2)) {
    std::fprintf(stderr, "%s: the settings could not be put into a message; nothing was sent\n",
                 kProgramName);
    return 1;
  }
  return WriteOutput(SetNetworkConfirmation(settings, searcher.InterfaceNames())) ? 0 : 1;
}

std::string SetNetworkConfirmation(const SetNetworkSettings& settings,
                                   const std::string& interfaces) {
  std::string text =
      "Sent to " + FormatMacText(*ParseMacText(settings.MacAddress)) + " on " + interfaces + ":\n";
  auto line = [&text](std::string_view name, const std::string& value) {
    text += "  " + std::string(name) + std::string(kNameWidth - name.size(), ' ') + value + "\n";
  };
  // The message always carries two DNS servers; 0.0.0.0 stands for none.
  auto dns = [](const std::string& address) {
    return address == "0.0.0.0" ? address + " (none)" : address;
  };
  if (settings.Dhcp) {
    line("mode", "DHCP");
  } else {
    line("mode", "static");
    line("address", settings.IpAddress + "/" + std::to_string(settings.Prefix));
    line("subnet mask", settings.SubnetMask);
    line("gateway", settings.Gateway);
    line("DNS 1", dns(settings.DnsIp1));
    line("DNS 2", dns(settings.DnsIp2));
  }
  return text + "The camera does not answer this message.\n";
}
