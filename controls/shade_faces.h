#pragma once

#include <cstdint>
#include <functional>

#include "controls/myx_dib.h"

// The three system colours that a shade button's faces are built from.
struct ShadeColours {
  RgbColour Highlight;
  RgbColour Face;
  RgbColour Shadow;
};

// Builds a shade button's two faces for a width x height button: the normal face
// with a colour table running from the shadow over the face to the highlight
// colour, almost every pixel the face colour, and the hover face, the same image
// tinted 10 % toward the highlight colour. random yields values 0 to 32767.
void BuildShadeFaces(CMyxDib& normal, CMyxDib& hover, std::int32_t width, std::int32_t height,
                     const ShadeColours& colours, const std::function<int()>& random);
