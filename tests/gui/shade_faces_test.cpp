/*
 * Tests the paletted shading images. BuildShadeFaces fills a normal and a hover image of a given
 * size from highlight, face and shadow colours and a random source. CMyxDib keeps the header, the
 * 256-entry colour table and the pixel rows in one block, which these tests read byte by byte.
 */
#include "controls/shade_faces.h"

#include <gtest/gtest.h>

namespace {

// A random source that never gives the largest value 32767, which alone selects index 129.
int NeverMax() {
  return 1234;
}

struct FaceCase {
  ShadeColours colours;
  RgbColour normal_face;
  RgbColour hover_face;
};

TEST(ShadeFaces, FacesMatchTheButtonFaceAndHoverIsOneStepLighter) {
  const RgbColour white{255, 255, 255};
  for (const FaceCase& c : {
           FaceCase{{white, {240, 240, 240}, {160, 160, 160}}, {240, 240, 240}, {241, 241, 241}},
           FaceCase{{white, {212, 208, 200}, {128, 128, 128}}, {212, 208, 200}, {216, 212, 205}},
       }) {
    CMyxDib normal, hover;
    // The images are 7 by 3 pixels, and the hover face is one step toward the highlight, so 240
    // becomes 241.
    BuildShadeFaces(normal, hover, 7, 3, c.colours, NeverMax);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(normal.ColourAt(x, y), c.normal_face);
        EXPECT_EQ(hover.ColourAt(x, y), c.hover_face);
      }
    }
  }
}

TEST(ShadeFaces, ColourTableRunsFromShadowOverFaceToHighlight) {
  CMyxDib normal, hover;
  BuildShadeFaces(normal, hover, 1, 1, {{255, 255, 255}, {240, 240, 240}, {160, 160, 160}},
                  NeverMax);
  EXPECT_EQ(normal.PaletteColor(0), (RgbColour{160, 160, 160}));
  // Index 127 is the last step of the ramp from shadow up to the face, one below 240.
  EXPECT_EQ(normal.PaletteColor(127), (RgbColour{239, 239, 239}));
  EXPECT_EQ(normal.PaletteColor(128), (RgbColour{240, 240, 240}));
  EXPECT_EQ(normal.PaletteColor(129), (RgbColour{240, 240, 240}));
  EXPECT_EQ(normal.PaletteColor(255), (RgbColour{255, 255, 255}));
}

TEST(ShadeFaces, OnlyTheLargestRandomValueGivesIndex129) {
  CMyxDib normal, hover;
  int draws = 0;
  // Only the second draw gives 32767, so only the middle pixel gets 129.
  BuildShadeFaces(normal, hover, 3, 1, {{255, 255, 255}, {200, 200, 200}, {100, 100, 100}},
                  [&] { return draws++ == 1 ? 32767 : 32766; });
  const std::uint8_t* pixels = normal.Pixels();
  EXPECT_EQ(pixels[0], 128);
  EXPECT_EQ(pixels[1], 129);
  EXPECT_EQ(pixels[2], 128);
}

TEST(MyxDib, HeaderAndStrideFollowThePackedBitmapLayout) {
  struct Case {
    int width, height;
    std::uint32_t stride;
  };
  // Rows are padded to four bytes, so width 5 gives stride 8 and 77 gives 80, while width 0 gives
  // stride 0.
  for (const Case& c : {Case{1, 2, 4}, Case{4, 1, 4}, Case{5, 3, 8}, Case{77, 2, 80}, Case{0, 5, 0},
                        Case{6, 0, 8}}) {
    CMyxDib image;
    image.Allocate(c.width, c.height);
    ASSERT_NE(image.Block(), nullptr);
    EXPECT_EQ(image.Stride(), c.stride);
    EXPECT_EQ(image.BlockSize(), 40u + 1024u + c.stride * static_cast<std::uint32_t>(c.height));
    const std::uint8_t* h = image.Block();
    // Reads a little-endian field of the given byte count, shifting in from its highest byte down.
    auto field = [h](int at, int bytes) {
      std::uint32_t value = 0;
      for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | h[at + i];
      }
      return value;
    };
    // The header holds size 40, width, height, one plane, 8 bits per pixel, no compression, then
    // image size as stride times height; the remaining four fields are zero.
    EXPECT_EQ(field(0, 4), 40u);
    EXPECT_EQ(field(4, 4), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(field(8, 4), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(field(12, 2), 1u);
    EXPECT_EQ(field(14, 2), 8u);
    EXPECT_EQ(field(16, 4), 0u);
    EXPECT_EQ(field(20, 4), c.stride * static_cast<std::uint32_t>(c.height));
    for (int at = 24; at < 40; at += 4) {
      EXPECT_EQ(field(at, 4), 0u);
    }
  }
}

TEST(MyxDib, PaletteEntriesAreBlueGreenRedZeroAndCopiesAreWhole) {
  CMyxDib image;
  image.Allocate(2, 2);
  image.SetPaletteColor(3, 10, 20, 30);
  image.SetPaletteColor(256, 1, 2, 3);  // out of range: ignored
  const std::uint8_t* entry = image.Block() + 40 + 3 * 4;
  EXPECT_EQ(entry[0], 30);
  EXPECT_EQ(entry[1], 20);
  EXPECT_EQ(entry[2], 10);
  EXPECT_EQ(entry[3], 0);

  // Weight 50 moves each component halfway to the tint, so 10 and 110 give 60.
  image.TintPalette({110, 120, 130}, 50);
  EXPECT_EQ(image.PaletteColor(3), (RgbColour{60, 70, 80}));

  // Nonzero pixels make the whole-block comparison also cover the pixel rows.
  std::fill_n(image.Pixels(), 2 * image.Stride(), 3);
  CMyxDib copy;
  copy.CopyFrom(image);
  ASSERT_EQ(copy.BlockSize(), image.BlockSize());
  EXPECT_TRUE(std::equal(image.Block(), image.Block() + image.BlockSize(), copy.Block()));

  CMyxDib empty;
  EXPECT_EQ(empty.Pixels(), nullptr);
  EXPECT_EQ(empty.DrawAt(nullptr, 0, 0), 0);
}

}  // namespace
