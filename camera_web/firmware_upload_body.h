#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

// The multipart body of a firmware upload: the part head, the file's bytes
// unchanged, and the closing delimiter.

// The closing delimiter, CR LF before it and after it: 47 bytes.
inline constexpr std::string_view kFirmwareBodyClosing =
    "\r\n-----------------------------7dc2e13607f2--\r\n";

// At most this many body bytes go out in one send, the closing aside.
inline constexpr std::size_t kFirmwareChunkBytes = 1407;

// The name the part head gives the file: the path after its last "/".
std::string_view FirmwareFileName(std::string_view path);

// The four lines before the file's bytes: the delimiter, the form-data
// disposition with the file name, the content type, and the empty line.
// 145 bytes plus the name's length.
std::string FirmwarePartHead(std::string_view file_name);

// The body's length for a file of file_size bytes: part head, file, closing.
std::uint64_t FirmwareBodyLength(std::uint64_t file_size, std::string_view file_name);

// Lays one upload's body out into the chunks that go out one after another: the
// first is the part head filled up with file bytes to kFirmwareChunkBytes, each
// later one holds up to kFirmwareChunkBytes file bytes, and the chunk that takes
// the file's last bytes carries the closing too (for an empty file: part head
// and closing in one chunk). The file is read chunk by chunk into one buffer
// that every chunk reuses.
class FirmwareBodyChunks {
 public:
  static constexpr std::size_t kCapacity = kFirmwareChunkBytes + kFirmwareBodyClosing.size();

  // Starts a body: part_head, which must be shorter than kFirmwareChunkBytes
  // (a path of at most 255 bytes gives at most 400), then file_size file bytes.
  void Begin(std::string_view part_head, std::uint64_t file_size) {
    std::memcpy(m_chunk.data(), part_head.data(), part_head.size());
    m_head_size = part_head.size();
    m_file_left = file_size;
    m_first = true;
  }

  // Lays out the next chunk; read(room) fills room with the file's next bytes and
  // returns how many it read. Empty when the file gave fewer bytes than its size
  // promised. Not to be called again once the chunk with the closing was laid out.
  template <typename Read>
  std::span<const std::uint8_t> Next(Read&& read) {
    std::size_t used = m_first ? m_head_size : 0;
    std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(kFirmwareChunkBytes - used, m_file_left));
    if (read(std::span<std::uint8_t>(m_chunk.data() + used, take)) != take) {
      return {};
    }
    used += take;
    m_file_left -= take;
    m_first = false;
    if (m_file_left == 0) {
      std::memcpy(m_chunk.data() + used, kFirmwareBodyClosing.data(), kFirmwareBodyClosing.size());
      used += kFirmwareBodyClosing.size();
    }
    return std::span<const std::uint8_t>(m_chunk.data(), used);
  }

 private:
  std::array<std::uint8_t, kCapacity> m_chunk{};
  std::size_t m_head_size = 0;
  std::uint64_t m_file_left = 0;
  bool m_first = true;
};
