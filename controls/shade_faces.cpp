/*
 * Builds a shade button's two faces. The normal face gets a colour table that blends from the
 * shadow colour to the face colour over entries 0 to 128 and from the face colour to the highlight
 * colour over entries 128 to 255. Its pixels are filled from random, and the hover face is a copy
 * with its table tinted toward the highlight colour.
 */
#include "controls/shade_faces.h"

namespace {

std::uint8_t Mix(int weight_a, std::uint8_t a, int weight_b, std::uint8_t b) {
  // The weights passed always sum to 128, so the result stays within 0 to 255. Example: Mix(64,
  // 200, 64, 100) = (12800 + 6400) / 128 = 150.
  return static_cast<std::uint8_t>((weight_a * a + weight_b * b) / 128);
}

void SetBlend(CMyxDib& image, int index, int weight_a, RgbColour a, int weight_b, RgbColour b) {
  image.SetPaletteColor(index, Mix(weight_a, a.Red, weight_b, b.Red),
                        Mix(weight_a, a.Green, weight_b, b.Green),
                        Mix(weight_a, a.Blue, weight_b, b.Blue));
}

}  // namespace

void BuildShadeFaces(CMyxDib& normal, CMyxDib& hover, std::int32_t width, std::int32_t height,
                     const ShadeColours& colours, const std::function<int()>& random) {
  normal.Allocate(width, height);
  for (int i = 0; i <= 128; ++i) {
    SetBlend(normal, i, 128 - i, colours.Shadow, i, colours.Face);
  }
  // Entry 128 is written again here and keeps this second value.
  for (int i = 1; i <= 128; ++i) {
    SetBlend(normal, 127 + i, 128 - i, colours.Face, i, colours.Highlight);
  }
  if (std::uint8_t* pixels = normal.Pixels()) {
    for (int row = 0; row < height; ++row) {
      std::uint8_t* line = pixels + static_cast<std::size_t>(row) * normal.Stride();
      for (int column = 0; column < width; ++column) {
        // random() / 32767 is 1 only when random yields 32767. So nearly every pixel is entry 128,
        // which holds the face colour blended 1/128 toward the highlight; the rest are entry 129.
        line[column] = static_cast<std::uint8_t>((128 + random() / 32767) % 256);
      }
    }
  }
  hover.CopyFrom(normal);
  hover.TintPalette(colours.Highlight, 10);
}
