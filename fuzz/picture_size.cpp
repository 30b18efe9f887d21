// The picture header check. A size found in some bytes is found alike when more
// bytes follow them: only the header is read.
#include <cstdint>
#include <span>
#include <vector>

#include "camera_web/picture_size.h"
#include "fuzz/support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span bytes(data, size);
  std::optional<PictureSize> found = ReadPictureSize(bytes);
  if (!found) {
    return 0;
  }
  FUZZ_CHECK(found->Width > 0 && found->Height > 0);
  FUZZ_CHECK(size >= 2 && data[0] == (found->Format == PictureFormat::Jpeg ? 0xff : 0x89));

  std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
  longer.insert(longer.end(), {0xff, 0xd9, 0x00});
  std::optional<PictureSize> again = ReadPictureSize(longer);
  FUZZ_CHECK(again && again->Format == found->Format && again->Width == found->Width &&
             again->Height == found->Height);
  return 0;
}
