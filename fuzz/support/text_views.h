#pragma once

#include <string_view>

// Whether part lies wholly inside whole: results that the readers promise to be
// views into the text they were given.
inline bool IsViewInto(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}
