#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The command line of velarion-scan.

enum class OutputFormat { Table, Csv, Json };

enum class ScanCommand {
  Search,      // search and print the cameras
  ReadCache,   // print a cache file's cameras without searching
  SetNetwork,  // send the vendor set-network message to one camera
  Help,
};

// The set-network message's settings, each address in dotted text.
struct SetNetworkSettings {
  std::string MacAddress;  // as given: six hexadecimal numbers joined by ":"
  bool Dhcp = false;
  std::string IpAddress = "0.0.0.0";
  int Prefix = 0;
  std::string SubnetMask = "0.0.0.0";
  std::string Gateway = "0.0.0.0";
  std::string DnsIp1 = "0.0.0.0";
  std::string DnsIp2 = "0.0.0.0";
};

struct ScanOptions {
  ScanCommand Command = ScanCommand::Search;
  std::chrono::milliseconds Time{3000};
  bool Details = false;
  std::optional<OutputFormat> Format;   // none given: table on a terminal, CSV otherwise
  std::vector<std::string> Interfaces;  // none given: every interface that is up
  std::string CacheFile;                // --cache; empty when not given
  std::string ReadCacheFile;            // --read-cache
  SetNetworkSettings SetNetwork;
  // --force: static settings go out even when another camera answers at the
  // address or the gateway lies outside the subnet.
  bool Force = false;
};

// What is wrong with a command line, as one sentence for the user.
struct ArgumentError {
  std::string Message;
};

// Reads the arguments after the program name.
std::variant<ScanOptions, ArgumentError> ParseScanArguments(std::span<const std::string_view> args);

// The command forms, for a usage message.
extern const char kScanUsage[];
// --help: the command forms and what each option does.
extern const char kScanHelp[];
