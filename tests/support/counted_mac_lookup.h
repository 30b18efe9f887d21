#pragma once

#include <string>
#include <utility>

#include "discovery/reply_text.h"

// A sender's hardware address as a handler looks it up: a fixed text, handed
// over at once (never, when empty: a sender that cannot be resolved), and how
// often it was asked for.
struct CountedMacLookup {
  explicit CountedMacLookup(std::string text) : Text(std::move(text)) {}

  SenderMacLookup Lookup() {
    return [this](const MacReport& report) {
      ++Calls;
      if (!Text.empty()) {
        report(Text);
      }
    };
  }

  std::string Text;
  int Calls = 0;
};
