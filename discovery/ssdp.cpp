#include "discovery/ssdp.h"

void HandleSsdpReply(std::string_view, std::string_view, std::string_view, CCameraSearcher*) {
  // Search responses are read once the protocol's reply handling exists.
}
