#pragma once

#include <cstdint>
#include <optional>
#include <span>

// The picture formats the preview decodes: cameras send JPEG snapshots; PNG is
// read as well. Anything else is never handed to a decoder.
enum class PictureFormat { Jpeg, Png };

struct PictureSize {
  PictureFormat Format = PictureFormat::Jpeg;
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
};

// The largest side of a picture the preview decodes: a decoded picture of up to
// 8192 x 8192 pixels (192 MiB as RGB) is the most one camera can make us hold.
inline constexpr std::uint32_t kMaxPictureSide = 8192;

// The format and size a picture announces in its header, read without decoding
// it: a JPEG's first frame header (SOF) or a PNG's IHDR. Nothing for any other
// format, a header cut short, a malformed marker sequence or a zero side. Never
// reads outside bytes.
std::optional<PictureSize> ReadPictureSize(std::span<const std::uint8_t> bytes);

// Whether a picture of this size may be decoded: no side above kMaxPictureSide.
bool IsPictureSizeAccepted(const PictureSize& size);
