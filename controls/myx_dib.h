#pragma once

#include <cstdint>
#include <memory>

class wxDC;

// A colour of a face image's colour table.
struct RgbColour {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  bool operator==(const RgbColour&) const = default;
};

// An 8-bit palette image kept as one packed device-independent bitmap block: a
// 40-byte header, 256 colour entries (blue, green, red, 0), then the pixel rows,
// bottom row first, each padded to a multiple of 4 bytes. Drawn 1:1.
class CMyxDib {
 public:
  static constexpr std::uint32_t kHeaderSize = 40;
  static constexpr std::uint16_t kColourCount = 256;

  CMyxDib() = default;
  virtual ~CMyxDib() = default;
  CMyxDib(const CMyxDib&) = delete;
  CMyxDib& operator=(const CMyxDib&) = delete;

  // Replaces the block by an uninitialised one for a width x height image; on
  // allocation failure the image is left without a block.
  void Allocate(std::int32_t width, std::int32_t height);
  void SetPaletteColor(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // Moves every colour entry percent of the way toward colour.
  void TintPalette(RgbColour colour, int percent);
  void CopyFrom(const CMyxDib& source);

  // The first pixel row (the bottom one), or null without a block.
  std::uint8_t* Pixels();
  RgbColour PaletteColor(int index) const;
  // The colour of pixel (x, y), y counted from the top.
  RgbColour ColourAt(int x, int y) const;

  // Copies the image 1:1 to dc with its top-left corner at (x, y). Returns 1 when
  // drawn, 0 without a block, a context or pixels.
  int DrawAt(wxDC* dc, int x, int y) const;

  const std::uint8_t* Block() const { return m_block.get(); }
  std::size_t BlockSize() const { return m_block_size; }
  std::uint32_t Stride() const { return m_stride; }
  std::int32_t Width() const { return m_width; }
  std::int32_t Height() const { return m_height; }

 private:
  std::uint8_t* ColourTable() const { return m_block.get() + kHeaderSize; }

  std::unique_ptr<std::uint8_t[]> m_block;
  std::size_t m_block_size = 0;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  std::uint32_t m_stride = 0;
};
