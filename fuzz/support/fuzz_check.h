#pragma once

#include <cstdio>
#include <cstdlib>

// A promise of the code under test that an input broke. The run ends as a
// crash, so that libFuzzer keeps the input that broke it.
#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (false)
