// velarion-scan --set-network: the vendor broadcast message that gives one
// camera new network settings, for a camera whose web interface cannot be reached.
#include <cstdio>

#include "discovery/vendor_broadcast.h"
#include "scan/scan_commands.h"
#include "scan/scan_host.h"
#include "scan/scan_searcher.h"

int RunSetNetwork(const ScanOptions& options) {
  const SetNetworkSettings& settings = options.SetNetwork;
  ScanHost host;
  ScanSearcher searcher(host, ContactlessCameraWorker, options.Interfaces);
  if (searcher.Get() == nullptr) {
    return 1;
  }
  // The arguments were checked when they were read: the message goes out.
  SendSetNetwork(searcher.Get(), settings.MacAddress, settings.Dhcp, settings.IpAddress,
                 settings.SubnetMask, settings.Gateway, settings.DnsIp1, settings.DnsIp2);
  std::string mac = FormatMacText(*ParseMacText(settings.MacAddress));
  std::string what = settings.Dhcp ? "DHCP"
                                   : settings.IpAddress + "/" + std::to_string(settings.Prefix) +
                                         ", gateway " + settings.Gateway;
  return WriteOutput("Sent " + what + " to " + mac + " on " + searcher.InterfaceNames() +
                     "; the camera does not answer this message.\n")
             ? 0
             : 1;
}
