/*
 * Holds an 8-bit palette image in one block laid out as a bottom-up device-independent bitmap:
 * header, colour table of four-byte blue, green, red, zero entries, then rows. Allocate builds the
 * block and header; the palette and pixel functions fill it; DrawAt maps each pixel through the
 * palette into a wxImage and draws it.
 */
#include "controls/myx_dib.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include <cstring>
#include <new>

namespace {

void PutLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    at[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

}  // namespace

void CMyxDib::Allocate(std::int32_t width, std::int32_t height) {
  m_block.reset();
  m_block_size = 0;
  m_width = width;
  m_height = height;
  // Each row is padded to a multiple of four bytes: width 10 gives (80 + 31) / 32 = 3 words, 12
  // bytes.
  m_stride = ((static_cast<std::uint32_t>(width) * 8 + 31) / 32) * 4;
  std::size_t image_size = static_cast<std::size_t>(m_stride) * static_cast<std::uint32_t>(height);
  std::size_t size = kHeaderSize + kColourCount * 4 + image_size;
  // On failure the block stays null and its size 0, so SetPaletteColor, TintPalette, Pixels and
  // DrawAt do nothing.
  m_block.reset(new (std::nothrow) std::uint8_t[size]);
  if (!m_block) {
    return;
  }
  m_block_size = size;
  std::uint8_t* header = m_block.get();
  // Fields left unwritten, such as the compression at offset 16, stay zero.
  std::memset(header, 0, kHeaderSize);
  PutLittleEndian(header + 0, kHeaderSize, 4);
  PutLittleEndian(header + 4, static_cast<std::uint32_t>(width), 4);
  PutLittleEndian(header + 8, static_cast<std::uint32_t>(height), 4);
  PutLittleEndian(header + 12, 1, 2);  // planes
  PutLittleEndian(header + 14, 8, 2);  // bits per pixel
  PutLittleEndian(header + 20, static_cast<std::uint32_t>(image_size), 4);
}

void CMyxDib::SetPaletteColor(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  if (!m_block || index < 0 || index >= kColourCount) {
    return;
  }
  std::uint8_t* entry = ColourTable() + index * 4;
  entry[0] = blue;
  entry[1] = green;
  entry[2] = red;
  entry[3] = 0;
}

void CMyxDib::TintPalette(RgbColour colour, int percent) {
  if (!m_block) {
    return;
  }
  // Weights percent toward colour: percent 25, colour 255, channel 0 gives (6375 + 0) / 100 = 63.
  auto blend = [percent](int toward, int channel) {
    return static_cast<std::uint8_t>((percent * toward + (100 - percent) * channel) / 100);
  };
  for (int i = 0; i < kColourCount; ++i) {
    std::uint8_t* entry = ColourTable() + i * 4;
    entry[0] = blend(colour.Blue, entry[0]);
    entry[1] = blend(colour.Green, entry[1]);
    entry[2] = blend(colour.Red, entry[2]);
  }
}

void CMyxDib::CopyFrom(const CMyxDib& source) {
  Allocate(source.m_width, source.m_height);
  if (m_block && source.m_block) {
    // Same dimensions give the same size, so header, palette and pixels all copy.
    std::memcpy(m_block.get(), source.m_block.get(), m_block_size);
  }
}

std::uint8_t* CMyxDib::Pixels() {
  return m_block ? ColourTable() + kColourCount * 4 : nullptr;
}

RgbColour CMyxDib::PaletteColor(int index) const {
  const std::uint8_t* entry = ColourTable() + index * 4;
  return {entry[2], entry[1], entry[0]};
}

RgbColour CMyxDib::ColourAt(int x, int y) const {
  const std::uint8_t* rows = ColourTable() + kColourCount * 4;
  // Rows are stored bottom-up: with height 20, y 0 reads stored row 19.
  return PaletteColor(rows[static_cast<std::size_t>(m_height - 1 - y) * m_stride + x]);
}

int CMyxDib::DrawAt(wxDC* dc, int x, int y) const {
  if (!m_block || dc == nullptr || m_width <= 0 || m_height <= 0) {
    return 0;
  }
  wxImage image(m_width, m_height, false);
  unsigned char* rgb = image.GetData();
  for (int row = 0; row < m_height; ++row) {
    for (int column = 0; column < m_width; ++column) {
      RgbColour colour = ColourAt(column, row);
      *rgb++ = colour.Red;
      *rgb++ = colour.Green;
      *rgb++ = colour.Blue;
    }
  }
  // Returns 1 when drawn and 0 when nothing is drawn.
  dc->DrawBitmap(wxBitmap(image), x, y);
  return 1;
}
