#pragma once

#include <string>
#include <utility>

#include "discovery/reply_text.h"

// A sender's hardware address as a handler looks it up: a fixed text (empty for
// a sender that is not known), and how often it was asked for.
struct CountedMacLookup {
  explicit CountedMacLookup(std::string text) : Text(std::move(text)) {}

  SenderMacLookup Lookup() {
    return [this] {
      ++Calls;
      return Text;
    };
  }

  std::string Text;
  int Calls = 0;
};
