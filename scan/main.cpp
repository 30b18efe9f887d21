// velarion-scan: the discovery of the desktop program from a terminal.
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/debug_output.h"
#include "platform/terminal.h"
#include "scan/scan_commands.h"
#include "scan/scan_searcher.h"

int main(int argc, char** argv) {
  // Standard error carries only the lines meant for the user.
  platform::SetDebugOutputEnabled(false);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto parsed = ParseScanArguments(args);
  if (const auto* error = std::get_if<ArgumentError>(&parsed)) {
    // The message is followed by the usage text, and the exit status is 2, the value the help text
    // gives for bad arguments.
    std::fprintf(stderr, "%s: %s\n%s", kProgramName, error->Message.c_str(), kScanUsage);
    return 2;
  }
  const ScanOptions& options = std::get<ScanOptions>(parsed);
  // With no --format, the table goes to a terminal and CSV goes anywhere else. The same choice
  // holds for both search and --read-cache.
  OutputFormat format = options.Format.value_or(
      platform::StandardOutputIsTerminal() ? OutputFormat::Table : OutputFormat::Csv);
  switch (options.Command) {
    case ScanCommand::Help:
      // Help's exit status comes from whether standard output could be written.
      return WriteOutput(std::string(kScanUsage) + "\n" + kScanHelp) ? 0 : 1;
    case ScanCommand::ReadCache:
      return RunReadCache(options, format);
    case ScanCommand::SetNetwork:
      return RunSetNetwork(options);
    // Search leaves the switch, so a search is the default command.
    case ScanCommand::Search:
      break;
  }
  return RunSearch(options, format);
}
