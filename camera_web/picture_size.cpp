#include "camera_web/picture_size.h"

#include <algorithm>
#include <array>

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t kPngLargestSide = 0x7fffffff;

std::uint32_t BigEndian16(Bytes bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::uint32_t BigEndian32(Bytes bytes, std::size_t at) {
  return BigEndian16(bytes, at) << 16 | BigEndian16(bytes, at + 2);
}

// Frame headers: C0 to CF, except DHT (C4), JPG (C8) and DAC (CC).
bool IsStartOfFrame(std::uint8_t marker) {
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Markers that stand alone, without a length: TEM and RST0 to RST7.
bool IsStandalone(std::uint8_t marker) {
  return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7);
}

// Walks the marker segments after SOI up to the first frame header. Each segment
// must follow the previous one directly (fill bytes aside) and lie wholly inside
// the bytes; a scan, an image end or a second image start before it is an error.
std::optional<PictureSize> ReadJpegSize(Bytes bytes) {
  std::size_t at = 2;
  while (at < bytes.size()) {
    if (bytes[at] != 0xff) {
      return std::nullopt;
    }
    while (at < bytes.size() && bytes[at] == 0xff) {
      ++at;
    }
    if (at == bytes.size()) {
      return std::nullopt;
    }
    std::uint8_t marker = bytes[at++];
    if (IsStandalone(marker)) {
      continue;
    }
    if (marker == 0x00 || marker == 0xd8 || marker == 0xd9 || marker == 0xda ||
        bytes.size() - at < 2) {
      return std::nullopt;
    }
    std::size_t length = BigEndian16(bytes, at);
    if (length < 2 || bytes.size() - at < length) {
      return std::nullopt;
    }
    if (IsStartOfFrame(marker)) {
      // Length, precision, height, width, component count.
      if (length < 8) {
        return std::nullopt;
      }
      std::uint32_t height = BigEndian16(bytes, at + 3);
      std::uint32_t width = BigEndian16(bytes, at + 5);
      if (width == 0 || height == 0) {
        return std::nullopt;  // a height given later (DNL) is not supported
      }
      return PictureSize{PictureFormat::Jpeg, width, height};
    }
    at += length;
  }
  return std::nullopt;
}

// The signature, then the first chunk, which must be a 13-byte IHDR.
std::optional<PictureSize> ReadPngSize(Bytes bytes) {
  constexpr std::size_t kChunk = kPngSignature.size();
  constexpr std::size_t kWidth = kChunk + 8;
  if (bytes.size() < kWidth + 8 || BigEndian32(bytes, kChunk) != 13 || bytes[kChunk + 4] != 'I' ||
      bytes[kChunk + 5] != 'H' || bytes[kChunk + 6] != 'D' || bytes[kChunk + 7] != 'R') {
    return std::nullopt;
  }
  std::uint32_t width = BigEndian32(bytes, kWidth);
  std::uint32_t height = BigEndian32(bytes, kWidth + 4);
  if (width == 0 || height == 0 || width > kPngLargestSide || height > kPngLargestSide) {
    return std::nullopt;
  }
  return PictureSize{PictureFormat::Png, width, height};
}

bool StartsWith(Bytes bytes, Bytes prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

std::optional<PictureSize> ReadPictureSize(std::span<const std::uint8_t> bytes) {
  constexpr std::array<std::uint8_t, 2> kJpegStart = {0xff, 0xd8};
  if (StartsWith(bytes, kJpegStart)) {
    return ReadJpegSize(bytes);
  }
  if (StartsWith(bytes, kPngSignature)) {
    return ReadPngSize(bytes);
  }
  return std::nullopt;
}

bool IsPictureSizeAccepted(const PictureSize& size) {
  return size.Width <= kMaxPictureSide && size.Height <= kMaxPictureSide;
}
