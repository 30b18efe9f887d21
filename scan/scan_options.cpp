/*
 * Parses velarion-scan's command line in two passes. ParseScanArguments first checks each argument
 * against kOptions and collects names and values in a multimap. It accepts "--name value" and
 * "--name=value", and refuses unknown names, repeats other than --interface and --dns, and missing
 * or empty values. It then settles help, format and interfaces, and hands the map to
 * ReadSetNetwork or ReadSearch. Each of these refuses the other command's options and fills
 * ScanOptions. The first problem found ends the parse as one ArgumentError sentence.
 */
#include "scan/scan_options.h"

#include <charconv>
#include <cmath>
#include <map>

#include "camera_web/network_settings_rules.h"
#include "discovery/camera_info.h"
#include "discovery/vendor_broadcast.h"
#include "platform/ipv4.h"

const char kScanUsage[] =
    "Usage: velarion-scan [--time SECONDS] [--details] [--format table|csv|json]\n"
    "                     [--interface NAME]... [--cache FILE]\n"
    "       velarion-scan --read-cache FILE [--details] [--format table|csv|json]\n"
    "       velarion-scan --set-network MAC --dhcp [--interface NAME]...\n"
    "       velarion-scan --set-network MAC --static ADDRESS/PREFIX --gateway ADDRESS\n"
    "                     [--dns ADDRESS]... [--interface NAME]...\n"
    "       velarion-scan -h | --help\n";

const char kScanHelp[] =
    "Finds the maker's IP cameras on the local network (vendor broadcast, WS-Discovery\n"
    "and SSDP on every interface that is up) and prints them.\n"
    "\n"
    "  --time SECONDS        search this long (default 3); probes go out at once and\n"
    "                        every 2.75 s\n"
    "  --details             also read each camera's name, model, serial number,\n"
    "                        firmware version and network settings from its web\n"
    "                        interface (waits up to 5 s more for them)\n"
    "  --format FORMAT       table (default on a terminal: one line per camera as it\n"
    "                        is found), csv (default otherwise) or json\n"
    "  --interface NAME      search only this interface; may be given more than once\n"
    "  --cache FILE          also write the cameras to FILE, in Velarion's cache format\n"
    "  --read-cache FILE     print the cameras of a cache file; no search\n"
    "  --set-network MAC     send new network settings to the camera with this MAC\n"
    "                        address by the maker's broadcast message, for a camera\n"
    "                        whose web interface cannot be reached; no answer comes\n"
    "  --dhcp                the camera takes its address from a DHCP server\n"
    "  --static ADDRESS/PREFIX   fixed address and prefix length, e.g. 10.0.0.20/24\n"
    "  --gateway ADDRESS     default gateway, with --static\n"
    "  --dns ADDRESS         DNS server, with --static; at most two\n"
    "  -h, --help            show this text\n"
    "\n"
    "Exit status: 0 when the run worked (also when no camera answered), 1 for an\n"
    "error, 2 for bad arguments. Ctrl+C ends a search early and prints what was found.\n";

namespace {

// One day in seconds (86400), the upper bound the --time error message names.
constexpr double kLongestSearchSeconds = 24 * 3600;
// The set-network settings have two DNS fields, DnsIp1 and DnsIp2.
constexpr int kMostDnsServers = 2;

enum class Takes { Nothing, Value };

// Every option name the parser accepts, and whether it reads a value. std::less<> lets a
// string_view key be looked up directly.
const std::map<std::string_view, Takes, std::less<>> kOptions = {
    {"--time", Takes::Value},        {"--details", Takes::Nothing}, {"--format", Takes::Value},
    {"--interface", Takes::Value},   {"--cache", Takes::Value},     {"--read-cache", Takes::Value},
    {"--set-network", Takes::Value}, {"--dhcp", Takes::Nothing},    {"--static", Takes::Value},
    {"--gateway", Takes::Value},     {"--dns", Takes::Value},       {"--help", Takes::Nothing},
    {"-h", Takes::Nothing},
};

// The options given, in order, with their values; each may repeat.
using GivenOptions = std::multimap<std::string_view, std::string_view, std::less<>>;

bool Given(const GivenOptions& given, std::string_view name) {
  return given.contains(name);
}

// Precondition: name was given. Callers check with Given first and use this only for options that
// cannot repeat.
std::string_view Value(const GivenOptions& given, std::string_view name) {
  return given.find(name)->second;
}

std::optional<std::chrono::milliseconds> ParseSeconds(std::string_view text) {
  double seconds = 0;
  // Fixed format refuses an exponent such as "1e3". The check !(seconds > 0) refuses 0, negatives
  // and NaN, and the upper bound refuses infinity.
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size() || !(seconds > 0) ||
      seconds > kLongestSearchSeconds) {
    return std::nullopt;
  }
  // Rounds up to whole milliseconds, so no positive time becomes 0. For example, 0.0001 s gives
  // 0.1 ms, which becomes 1 ms, and 1.5 s gives 1500 ms.
  auto milliseconds = static_cast<std::chrono::milliseconds::rep>(std::ceil(seconds * 1000));
  return std::chrono::milliseconds(milliseconds);
}

std::optional<OutputFormat> ParseFormat(std::string_view text) {
  if (text == "table") {
    return OutputFormat::Table;
  }
  if (text == "csv") {
    return OutputFormat::Csv;
  }
  if (text == "json") {
    return OutputFormat::Json;
  }
  return std::nullopt;
}

std::optional<ArgumentError> CheckAddress(std::string_view option, std::string_view text) {
  if (!platform::ParseIpv4(text)) {
    return ArgumentError{std::string(option) + " " + std::string(text) +
                         ": not an IPv4 address (four numbers 0 to 255 joined by \".\")"};
  }
  return std::nullopt;
}

// "--static ADDRESS/PREFIX" into the address and its subnet mask, refusing
// settings that would cut the camera off the network.
std::optional<ArgumentError> ReadStatic(std::string_view text, SetNetworkSettings& settings) {
  std::size_t slash = text.find('/');
  std::string_view address = text.substr(0, slash);
  std::string_view prefix_text = slash == std::string_view::npos ? "" : text.substr(slash + 1);
  // On empty text, from_chars reports an error and leaves prefix at −1; either one fails the
  // check.
  int prefix = -1;
  auto [end, error] =
      std::from_chars(prefix_text.data(), prefix_text.data() + prefix_text.size(), prefix);
  std::optional<platform::Ipv4Address> ip = platform::ParseIpv4(address);
  if (!ip || prefix_text.empty() || error != std::errc() ||
      end != prefix_text.data() + prefix_text.size() || prefix < 0 || prefix > 32) {
    return ArgumentError{"--static " + std::string(text) +
                         ": give an IPv4 address and a prefix length 0 to 32, such as "
                         "10.0.0.20/24"};
  }
  // Prefix 0 is handled separately because shifting a 32-bit value by 32 is undefined. For
  // example, prefix 24 gives 0xFFFFFFFF << 8 = 0xFFFFFF00, which is 255.255.255.0.
  std::uint32_t mask_host = prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix);
  // The address is converted to host order to match mask_host. Any message FindCutOffSettings
  // gives becomes the argument error as it stands.
  if (auto cut_off = FindCutOffSettings(platform::HostOrderOf(*ip), mask_host)) {
    return ArgumentError{cut_off->Message};
  }
  // Settings are written only after every check has passed. The address is kept as the user typed
  // it, along with both the prefix and the mask it gives.
  settings.IpAddress = address;
  settings.Prefix = prefix;
  settings.SubnetMask = platform::FormatIpv4(platform::NetworkOrderOf(mask_host));
  return std::nullopt;
}

std::optional<ArgumentError> ReadSetNetwork(const GivenOptions& given, ScanOptions& options) {
  // Options that only a search or read reads are refused rather than silently ignored. --interface
  // is allowed, since the message goes out on interfaces.
  for (std::string_view search_only :
       {"--time", "--details", "--format", "--cache", "--read-cache"}) {
    if (Given(given, search_only)) {
      return ArgumentError{std::string(search_only) + " does not go with --set-network"};
    }
  }
  SetNetworkSettings& settings = options.SetNetwork;
  settings.MacAddress = Value(given, "--set-network");
  std::optional<platform::HardwareAddress> mac = ParseMacText(settings.MacAddress);
  if (!mac) {
    return ArgumentError{"--set-network " + settings.MacAddress +
                         ": not a MAC address (six hexadecimal numbers joined by \":\")"};
  }
  // The broadcast MAC parses as a valid address, so it must be refused separately here.
  if (*mac == kBroadcastTarget) {
    return ArgumentError{"--set-network " + settings.MacAddress +
                         ": that is the broadcast address, which would give every camera the "
                         "same settings; give one camera's MAC address"};
  }
  // The two are equal when both or neither are given, and exactly one is required.
  if (Given(given, "--dhcp") == Given(given, "--static")) {
    return ArgumentError{"--set-network needs either --dhcp or --static"};
  }
  if (Given(given, "--dhcp")) {
    settings.Dhcp = true;
    for (std::string_view static_only : {"--gateway", "--dns"}) {
      if (Given(given, static_only)) {
        return ArgumentError{std::string(static_only) + " goes with --static, not --dhcp"};
      }
    }
    return std::nullopt;
  }
  if (auto error = ReadStatic(Value(given, "--static"), settings)) {
    return error;
  }
  if (!Given(given, "--gateway")) {
    return ArgumentError{"--static needs --gateway"};
  }
  settings.Gateway = Value(given, "--gateway");
  if (auto error = CheckAddress("--gateway", settings.Gateway)) {
    return error;
  }
  auto [dns_first, dns_end] = given.equal_range("--dns");
  // The count is checked before any --dns value is copied into settings.
  if (std::distance(dns_first, dns_end) > kMostDnsServers) {
    return ArgumentError{"--dns is given more than twice; the message carries two DNS servers"};
  }
  std::string* dns_fields[] = {&settings.DnsIp1, &settings.DnsIp2};
  // field steps through DnsIp1 and then DnsIp2 in step with the --dns values. equal_range keeps
  // the order they were given, so the first --dns fills DnsIp1. The count check above keeps field
  // inside the two-element array.
  for (std::string** field = dns_fields; dns_first != dns_end; ++dns_first, ++field) {
    if (auto error = CheckAddress("--dns", dns_first->second)) {
      return error;
    }
    **field = dns_first->second;
  }
  return std::nullopt;
}

std::optional<ArgumentError> ReadSearch(const GivenOptions& given, ScanOptions& options) {
  // The mirror of ReadSetNetwork's check: address options are meaningless without --set-network.
  for (std::string_view set_network_only : {"--dhcp", "--static", "--gateway", "--dns"}) {
    if (Given(given, set_network_only)) {
      return ArgumentError{std::string(set_network_only) + " goes with --set-network"};
    }
  }
  // Without --time, Time keeps its default of 3000 ms.
  if (Given(given, "--time")) {
    std::optional<std::chrono::milliseconds> time = ParseSeconds(Value(given, "--time"));
    if (!time) {
      return ArgumentError{"--time " + std::string(Value(given, "--time")) +
                           ": give a number of seconds above 0 and at most 86400, such as 3 "
                           "or 1.5"};
    }
    options.Time = *time;
  }
  // --details and --format are valid with --read-cache as well as with a search.
  options.Details = Given(given, "--details");
  if (Given(given, "--cache")) {
    options.CacheFile = Value(given, "--cache");
  }
  if (Given(given, "--read-cache")) {
    // --time was already parsed above, so a bad --time value is reported before this conflict is.
    for (std::string_view search_only : {"--time", "--interface", "--cache"}) {
      if (Given(given, search_only)) {
        return ArgumentError{std::string(search_only) + " does not go with --read-cache"};
      }
    }
    options.Command = ScanCommand::ReadCache;
    options.ReadCacheFile = Value(given, "--read-cache");
  }
  return std::nullopt;
}

}  // namespace

std::variant<ScanOptions, ArgumentError> ParseScanArguments(
    std::span<const std::string_view> args) {
  GivenOptions given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // The split is at the first '=': "--time=5" gives the name "--time" and the value "5". A later
    // '=' stays in the value.
    std::size_t equals = arg.find('=');
    std::string_view name = arg.substr(0, equals);
    auto option = kOptions.find(name);
    if (option == kOptions.end()) {
      // Any argument not starting with "-" is refused, because the program takes no positional
      // arguments.
      return ArgumentError{arg.starts_with("-") ? "unknown option " + std::string(arg)
                                                : "unexpected argument " + std::string(arg)};
    }
    // Only these two options fill lists, so only they may repeat.
    bool repeatable = name == "--interface" || name == "--dns";
    if (!repeatable && Given(given, name)) {
      return ArgumentError{std::string(name) + " is given twice"};
    }
    std::string_view value;
    if (option->second == Takes::Nothing) {
      if (equals != std::string_view::npos) {
        return ArgumentError{std::string(name) + " takes no value"};
      }
    } else if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken as the value even when it starts with "-". For example,
      // "--cache --details" names a file "--details".
      value = args[++i];
    } else {
      return ArgumentError{std::string(name) + " needs a value"};
    }
    // Refuses "--time=" and an empty next argument alike.
    if (option->second == Takes::Value && value.empty()) {
      return ArgumentError{std::string(name) + " needs a value"};
    }
    given.emplace(name, value);
  }

  ScanOptions options;
  // Help overrides every other option, but only after the whole first pass, so an unknown or
  // repeated option is still an error alongside --help.
  if (Given(given, "--help") || Given(given, "-h")) {
    options.Command = ScanCommand::Help;
    return options;
  }
  if (Given(given, "--format")) {
    // The format is parsed here for every command, so a bad --format value is reported even when
    // --set-network would refuse the option.
    options.Format = ParseFormat(Value(given, "--format"));
    if (!options.Format) {
      return ArgumentError{"--format " + std::string(Value(given, "--format")) +
                           ": give table, csv or json"};
    }
  }
  // Interfaces keep the order in which they were given.
  auto [interface_first, interface_end] = given.equal_range("--interface");
  for (; interface_first != interface_end; ++interface_first) {
    options.Interfaces.emplace_back(interface_first->second);
  }
  std::optional<ArgumentError> error;
  // --set-network decides the command. Otherwise ReadSearch keeps Search or switches to ReadCache.
  if (Given(given, "--set-network")) {
    options.Command = ScanCommand::SetNetwork;
    error = ReadSetNetwork(given, options);
  } else {
    error = ReadSearch(given, options);
  }
  if (error) {
    return *error;
  }
  return options;
}
