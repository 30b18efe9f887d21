// velarion-scan --set-network: the vendor broadcast message that gives one
// camera new network settings, for a camera whose web interface cannot be reached.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "camera_web/network_settings_rules.h"
#include "discovery/camera_searcher.h"

#include "discovery/vendor_broadcast.h"
#include "platform/ipv4.h"
#include "scan/scan_commands.h"
#include "scan/scan_host.h"
#include "scan/scan_searcher.h"

namespace {

// The confirmation's setting names, padded to one column.
constexpr std::size_t kNameWidth = 13;
// How long the search before static settings looks for a camera at the address,
// with a probe round at its start and one halfway.
constexpr auto kAddressCheckTime = std::chrono::seconds(3);

std::uint32_t HostOrder(const std::string& dotted) {
  return platform::HostOrderOf(platform::ParseIpv4(dotted).value_or(0));
}

// A camera other than the one with mac that answers a short search at address:
// its name, or its MAC when it gives none; empty when no other camera does.
std::string OtherCameraAt(ScanHost& host, CCameraSearcher* searcher, const std::string& address,
                          const std::string& mac) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  auto wait_until = [&host](Clock::time_point deadline) {
    while (Clock::now() < deadline && !host.Interrupted()) {
      host.WaitForEvents(deadline);
    }
  };
  host.SetSearchRunning(true);
  SendProbes(searcher);
  wait_until(start + kAddressCheckTime / 2);
  SendProbes(searcher);
  wait_until(start + kAddressCheckTime);
  host.SetSearchRunning(false);
  for (const TableCamera& camera : CopyCameraTable(searcher)) {
    if (FieldText(camera.Info.IpAddress) == address &&
        !EqualsIgnoringCase(FieldText(camera.Info.MacAddress), mac)) {
      std::string_view name = FieldText(camera.Info.Name);
      return std::string(name.empty() ? FieldText(camera.Info.MacAddress) : name);
    }
  }
  return {};
}

// Why static settings should not go out without --force; none when they may.
std::vector<std::string> StaticSettingsWarnings(ScanHost& host, CCameraSearcher* searcher,
                                                const SetNetworkSettings& settings) {
  const std::string mac = FormatMacText(*ParseMacText(settings.MacAddress));
  return FindSettingsWarnings(HostOrder(settings.IpAddress), HostOrder(settings.SubnetMask),
                              HostOrder(settings.Gateway),
                              OtherCameraAt(host, searcher, settings.IpAddress, mac));
}

}  // namespace

int RunSetNetwork(const ScanOptions& options) {
  const SetNetworkSettings& settings = options.SetNetwork;
  ScanHost host;
  ScanSearcher searcher(host, ContactlessCameraWorker, options.Interfaces);
  if (searcher.Get() == nullptr) {
    return 1;
  }
  if (!settings.Dhcp && !options.Force) {
    std::vector<std::string> warnings = StaticSettingsWarnings(host, searcher.Get(), settings);
    if (!warnings.empty()) {
      for (const std::string& warning : warnings) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, warning.c_str());
      }
      std::fprintf(stderr, "%s: nothing was sent; give --force to send these settings anyway\n",
                   kProgramName);
      return 1;
    }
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
