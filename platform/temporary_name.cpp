/*
 * Builds a sibling file name from path plus a dot and six random characters.
 */
#include "platform/temporary_name.h"

#include <cstddef>
#include <random>

namespace platform {

std::string RandomNameBeside(const std::string& path) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 generator{std::random_device{}()};
  // sizeof counts the terminating null, so 0..61 spans the 62 characters.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name = path + ".";
  for (int i = 0; i < 6; ++i) {
    name += kLetters[pick(generator)];
  }
  return name;
}

}  // namespace platform
