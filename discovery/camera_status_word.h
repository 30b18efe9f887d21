#pragma once

#include <cstdint>
#include <unordered_map>

#include "discovery/camera_table.h"

// What the camera list's Status column says of a camera while no command
// status and no address conflict is shown there.
struct CameraStatusFacts {
  WebReachability Reachability = WebReachability::Undecided;
  bool LoginRefused = false;
  bool OutsideLocalSubnets = false;  // see IsOutsideLocalSubnets
  bool NotCameraAddress = false;     // see IsCameraAddress
};

// "Invalid address" for a record at an address no camera can have (its web
// interface is never asked); "Offline" (or "Other subnet" for a camera outside every local subnet)
// once the worker found the camera unreachable; "Login failed" while it refuses the credential;
// "Other subnet" too while nothing is known yet of a camera outside every local subnet; otherwise
// "", also for a camera reached through a router.
const char* CameraStatusWord(const CameraStatusFacts& facts);

// The facts of a record of the table; for the main window, which reads them
// with the record's other fields under the one lock.
CameraStatusFacts ReadCameraStatusFacts(CameraTableLock& lock, const MySearchResult& record);

// The word of every camera of the table, by Id.
std::unordered_map<std::int32_t, const char*> CameraStatusWords(CameraTableLock& lock);

// Said of a camera whose address other cameras share (IsAddressShared): any of
// them may answer there.
inline constexpr const char* kAddressConflictWord = "IP conflict";

// The camera's state in words, as the exports write it: kAddressConflictWord
// while its address is shared, else its status word when it has one, else
// "Online" while its Online flag is set; empty while nothing is known yet (a
// camera from the cache that no connection has reached).
const char* CameraStateWord(CameraTableLock& lock, const MySearchResult& record);
