#pragma once

#include <optional>
#include <string>

// Whether the file at path is a camera cache as the program writes it: a 2-byte
// little-endian count N, then exactly N camera records of 1400 bytes. The main
// window's loader takes what it can from any file; velarion-scan --read-cache
// prints a file only when it is one.

// Nothing for a camera cache; otherwise one sentence for the user that names
// the path and what is wrong.
std::optional<std::string> FindCameraCacheProblem(const std::string& path);
