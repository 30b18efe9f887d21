#pragma once

#include <string>

#include "scan/scan_options.h"

// The three things velarion-scan does. Each returns the exit status: 0 when
// the run worked, 1 after an error, which it has reported in one line on
// standard error.

// Searches for options.Time and prints the cameras in format.
int RunSearch(const ScanOptions& options, OutputFormat format);
// Prints the cameras of options.ReadCacheFile in format.
int RunReadCache(const ScanOptions& options, OutputFormat format);
// Sends options.SetNetwork to its camera by the vendor broadcast message.
int RunSetNetwork(const ScanOptions& options);

// What --set-network prints once the message is out: the camera's MAC, the
// interfaces it went out on and every setting the message carries.
std::string SetNetworkConfirmation(const SetNetworkSettings& settings,
                                   const std::string& interfaces);

// Writes text to standard output; false (with one line on standard error) when
// the output cannot be written.
bool WriteOutput(const std::string& text);
