/*
 * Checks ReadPictureSize, which takes the width and height a JPEG or PNG header announces, and
 * IsPictureSizeAccepted, which applies a per-side limit. Inputs are joined from hand-built
 * segments and passed in buffers of exactly their length. Reading and accepting are separate
 * steps, so a 16000 x 16000 header is read here though the limit refuses it.
 */
#include "camera_web/picture_size.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) {
    joined.insert(joined.end(), part.begin(), part.end());
  }
  return joined;
}

const Bytes kSoi = {0xff, 0xd8};
// APP0 "JFIF" segment, 16 bytes after the marker.
const Bytes kApp0 = {0xff, 0xe0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                     0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
// A Huffman table segment (DHT, C4): not a frame header although its marker is C4.
const Bytes kDht = {0xff, 0xc4, 0x00, 0x06, 0x00, 0x01, 0x00, 0x00};
// Baseline frame header, 1080 rows of 1920 pixels, three components.
const Bytes kSof0Hd = {0xff, 0xc0, 0x00, 0x11, 0x08, 0x04, 0x38, 0x07, 0x80, 0x03,
                       0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
// Progressive frame header, 16000 x 16000, one component.
const Bytes kSof2Huge = {0xff, 0xc2, 0x00, 0x0b, 0x08, 0x3e, 0x80,
                         0x3e, 0x80, 0x01, 0x01, 0x11, 0x00};
const Bytes kSos = {0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3f, 0x00};
const Bytes kEoi = {0xff, 0xd9};

const Bytes kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// IHDR of 16000 x 16000, 8-bit RGB, followed by its CRC.
const Bytes kIhdrHuge = {0x00, 0x00, 0x00, 0x0d, 'I',  'H',  'D',  'R',  0x00,
                         0x00, 0x3e, 0x80, 0x00, 0x00, 0x3e, 0x80, 0x08, 0x02,
                         0x00, 0x00, 0x00, 0x4a, 0x3b, 0x8d, 0x67};

// APP0 and DHT come before the frame header, so the reader must skip segments by their length
// fields to reach the size.
const Bytes kJpegHd = Join({kSoi, kApp0, kDht, kSof0Hd, kSos, {0x12, 0x34}, kEoi});
const Bytes kPngHuge = Join({kPngSignature, kIhdrHuge});

struct SizeCase {
  const char* name;
  Bytes bytes;
  std::optional<PictureSize> expected;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << c.name;
}

class PictureSizeHeader : public testing::TestWithParam<SizeCase> {};

// The bytes live in a buffer of exactly their size, so a read past them would show.
std::optional<PictureSize> ReadExactly(const Bytes& bytes) {
  // A vector's spare capacity could give a reader past its size readable bytes; a plain array of
  // the exact size does not.
  auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return ReadPictureSize({copy.get(), bytes.size()});
}

TEST_P(PictureSizeHeader, ReadsTheAnnouncedSizeOrNothing) {
  const SizeCase& c = GetParam();
  std::optional<PictureSize> size = ReadExactly(c.bytes);
  // ASSERT stops the test before expected-> is read when no size is expected.
  ASSERT_EQ(size.has_value(), c.expected.has_value());
  if (size) {
    EXPECT_EQ(size->Format, c.expected->Format);
    EXPECT_EQ(size->Width, c.expected->Width);
    EXPECT_EQ(size->Height, c.expected->Height);
  }
}

constexpr auto kJpeg = PictureFormat::Jpeg;
constexpr auto kPng = PictureFormat::Png;

// Fill bytes 0xFF and a lengthless restart marker may precede the frame. A second SOI, a scan or
// the end before the frame, or a stray byte between segments gives nothing. So does a length below
// 2 (the length counts its own two bytes) or past the data, a short frame header, or a zero side.
// GIF, BMP and HTML are not recognised. PNG's first chunk must be IHDR, with no width above 2^31 -
// 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureSizeHeader,
    testing::Values(
        SizeCase{"JpegAfterApp0AndDht", kJpegHd, PictureSize{kJpeg, 1920, 1080}},
        SizeCase{"JpegHugeProgressive", Join({kSoi, kSof2Huge}), PictureSize{kJpeg, 16000, 16000}},
        SizeCase{"JpegFillBytesAndRestartMarkerBeforeFrame",
                 Join({kSoi, {0xff, 0xff, 0xd0}, {0xff}, kSof0Hd}), PictureSize{kJpeg, 1920, 1080}},
        SizeCase{"PngHuge", kPngHuge, PictureSize{kPng, 16000, 16000}},
        SizeCase{"Empty", {}, std::nullopt},
        SizeCase{"HtmlErrorPage", {'<', 'h', 't', 'm', 'l', '>'}, std::nullopt},
        SizeCase{"Gif", {'G', 'I', 'F', '8', '9', 'a', 0x10, 0x00, 0x10, 0x00}, std::nullopt},
        SizeCase{"Bmp", {'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0}, std::nullopt},
        SizeCase{"JpegScanBeforeFrame", Join({kSoi, kSos, kSof0Hd}), std::nullopt},
        SizeCase{"JpegEndBeforeFrame", Join({kSoi, kEoi, kSof0Hd}), std::nullopt},
        SizeCase{"JpegSecondStartBeforeFrame", Join({kSoi, kSoi, kSof0Hd}), std::nullopt},
        SizeCase{"JpegGarbageBetweenSegments", Join({kSoi, kApp0, {0x00}, kSof0Hd}), std::nullopt},
        SizeCase{"JpegLengthBelowTwo", Join({kSoi, {0xff, 0xe0, 0x00, 0x01}, kSof0Hd}),
                 std::nullopt},
        SizeCase{"JpegSegmentLongerThanTheBytes", Join({kSoi, {0xff, 0xe0, 0xff, 0xff}, kSof0Hd}),
                 std::nullopt},
        SizeCase{"JpegFrameHeaderTooShort",
                 Join({kSoi, {0xff, 0xc0, 0x00, 0x07, 0x08, 0x00, 0x10, 0x00, 0x10}}),
                 std::nullopt},
        SizeCase{
            "JpegZeroHeight",
            Join({kSoi,
                  {0xff, 0xc0, 0x00, 0x0b, 0x08, 0x00, 0x00, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00}}),
            std::nullopt},
        SizeCase{"PngFirstChunkNotIhdr",
                 Join({kPngSignature,
                       {0x00, 0x00, 0x00, 0x0d, 'g', 'A', 'M', 'A'},
                       Bytes(kIhdrHuge.begin() + 8, kIhdrHuge.end())}),
                 std::nullopt},
        SizeCase{"PngZeroWidth", Join({kPngSignature, {0, 0, 0, 0x0d, 'I', 'H', 'D', 'R', 0, 0, 0,
                                                       0, 0, 0, 0,    1,   8,   2,   0,   0, 0}}),
                 std::nullopt},
        SizeCase{"PngWidthBeyondItsLimit",
                 Join({kPngSignature, {0, 0, 0, 0x0d, 'I', 'H', 'D', 'R', 0x80, 0, 0,
                                       0, 0, 0, 0,    1,   8,   2,   0,   0,    0}}),
                 std::nullopt}));

// Every header cut short before the size is read gives nothing.
TEST(PictureSizeHeaderTruncation, EveryPrefixBeforeTheSizeGivesNothing) {
  struct Whole {
    Bytes bytes;
    std::size_t size_end;  // the first length at which the size can be read
  };
  // 2 + 18 + 8 + 19 = 47 bytes: SOI, APP0, DHT and the whole frame header. For PNG, 24 covers the
  // signature, the chunk's length and type, and the width and height.
  const std::size_t jpeg_frame_end = kSoi.size() + kApp0.size() + kDht.size() + kSof0Hd.size();
  for (const Whole& whole : {Whole{kJpegHd, jpeg_frame_end}, Whole{kPngHuge, 8 + 8 + 8}}) {
    // Every shorter prefix, one cutting the frame header partway included, must give nothing.
    for (std::size_t length = 0; length < whole.size_end; ++length) {
      EXPECT_FALSE(ReadExactly(Bytes(whole.bytes.begin(), whole.bytes.begin() + length)))
          << "prefix of " << length << " bytes";
    }
    // At exactly that length the size is found, so the scan, the end marker and the rest of IHDR
    // with its CRC are not needed.
    EXPECT_TRUE(ReadExactly(Bytes(whole.bytes.begin(), whole.bytes.begin() + whole.size_end)));
  }
}

TEST(PictureSizeLimit, NoSideAbove8192) {
  struct LimitCase {
    std::uint32_t width;
    std::uint32_t height;
    bool accepted;
  };
  for (auto [width, height, accepted] :
       {LimitCase{1920, 1080, true}, LimitCase{8192, 8192, true}, LimitCase{8193, 1, false},
        LimitCase{1, 8193, false}, LimitCase{16000, 16000, false}}) {
    // Each side may reach 8192 inclusive. 8193 on either side is refused even when the other side
    // is 1.
    EXPECT_EQ(IsPictureSizeAccepted({PictureFormat::Jpeg, width, height}), accepted)
        << width << " x " << height;
  }
}

}  // namespace
