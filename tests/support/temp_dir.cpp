#include "tests/support/temp_dir.h"

#include <random>
#include <stdexcept>

// A fresh name under the system's temporary folder, made exclusively: creating
// a folder that exists already fails, and another name is drawn.
TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 generator(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("velarion-test-" + std::to_string(generator()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, error);
      m_path = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}
