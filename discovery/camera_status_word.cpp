#include "discovery/camera_status_word.h"

#include "discovery/camera_address.h"
#include "discovery/camera_searcher.h"

const char* CameraStatusWord(const CameraStatusFacts& facts) {
  if (facts.NotCameraAddress) {
    return "Invalid address";
  }
  // A camera that no longer answers at all is offline, whatever it said before.
  if (facts.Reachability == WebReachability::Unreachable) {
    return facts.OutsideLocalSubnets ? "Other subnet" : "Offline";
  }
  if (facts.LoginRefused) {
    return "Login failed";
  }
  // Outside every subnet, it is seldom reached at all; the word goes at the
  // first connection that stands.
  if (facts.Reachability == WebReachability::Undecided && facts.OutsideLocalSubnets) {
    return "Other subnet";
  }
  return "";
}

CameraStatusFacts ReadCameraStatusFacts(CameraTableLock& lock, const MySearchResult& record) {
  const std::string_view address = FieldText(record.Info.IpAddress);
  return {record.Reachability.load(), record.LoginRefused.load() == 1,
          IsOutsideLocalSubnets(lock, address), !IsCameraAddress(address)};
}

std::unordered_map<std::int32_t, const char*> CameraStatusWords(CameraTableLock& lock) {
  std::unordered_map<std::int32_t, const char*> words;
  for (const auto& record : lock.Searcher().m_cameras) {
    words.emplace(record->Id, CameraStatusWord(ReadCameraStatusFacts(lock, *record)));
  }
  return words;
}

const char* CameraStateWord(CameraTableLock& lock, const MySearchResult& record) {
  if (IsAddressShared(lock, record)) {
    return kAddressConflictWord;
  }
  const char* word = CameraStatusWord(ReadCameraStatusFacts(lock, record));
  if (*word != '\0') {
    return word;
  }
  return record.Online.load() == 1 ? "Online" : "";
}
