#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// A camera is outside input: a picture announced larger than this is a failure,
// never an allocation of that size.
inline constexpr std::size_t kMaxSnapshotBytes = 32 * 1024 * 1024;

// What the first read of a snapshot answer tells.
struct SnapshotHead {
  std::size_t BodyLength = 0;  // the announced Content-Length, 1 to kMaxSnapshotBytes
  std::string_view BodyStart;  // the body bytes that came with the header, at most BodyLength
};

// Reads the first read of a snapshot answer (all its bytes, NULs included),
// which must hold the whole header. Nothing when the status line says the
// request failed (4xx, 5xx: a refused login, an error page), when the header
// does not end in it or announces no Content-Length of 1 to kMaxSnapshotBytes;
// a Content-Length in the body does not count.
std::optional<SnapshotHead> ReadSnapshotHead(std::string_view received);
