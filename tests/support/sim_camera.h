#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Requests about one of the lab's simulated cameras over the simulator's control
// channel (tools/camera_sim). camera is the camera's index: its place in the
// lab's camera file, then the --camera-count ones.

// Reading the simulator's response lines, which hold plain JSON written by
// Python's json module: the value of the first "key" member, as the text of a
// string or the characters of a number, null or boolean; nothing when absent.
std::optional<std::string> SimResponseValue(std::string_view response, std::string_view key);
// The texts of the first "key" member whose value is an array of strings.
std::vector<std::string> SimResponseStrings(std::string_view response, std::string_view key);
bool SimSucceeded(std::string_view response);

// Applies options, the text of a JSON object such as R"({"answers": ["vendor"]})".
bool SetSimCameraOptions(int camera, std::string_view options);

// The bytes the camera received on each HTTP connection, oldest first (its last
// 500 connections); clear empties the camera's record afterwards.
std::vector<std::string> SimCameraRequests(int camera, bool clear = false);

// How many discovery requests the camera has received.
struct SimDiscoveryCounts {
  int VendorSearches = 0;
  int Probes = 0;
  int MSearches = 0;
};
std::optional<SimDiscoveryCounts> SimCameraCounts(int camera);

// Makes the camera send hello or bye (WS-Discovery), alive or byebye (SSDP)
// unicast to "a.b.c.d:port".
bool SimAnnounce(int camera, std::string_view message, std::string_view to);

// The camera's settings, address and options: the response line of "settings".
std::string SimCameraSettings(int camera);

// Who the camera is, as the lab made it: its current address, web port, MAC and uuid.
struct SimCameraIdentity {
  std::string Address;
  int WebPort = 0;
  std::string Mac;
  std::string Uuid;
};
std::optional<SimCameraIdentity> SimCameraIdentityOf(int camera);

// The vendor datagrams the camera received addressed to its own MAC, oldest
// first, as exact bytes; clear empties the camera's record afterwards.
std::vector<std::string> SimCameraDatagrams(int camera, bool clear = false);

// The requests the camera took that are not the program's to the letter (it
// answers them all the same), oldest first, each as "<protocol>: <reason>";
// clear empties the camera's record afterwards. Nothing when the camera could
// not be asked, so that a test that expects none cannot pass without asking.
std::optional<std::vector<std::string>> SimCameraRefusals(int camera, bool clear = false);
// The refusals of every camera of the lab, each as "camera <index> <protocol>:
// <reason>", and a line for each camera that could not be asked (or for the
// simulator itself); clear empties the records.
std::vector<std::string> SimRefusals(bool clear = false);

// The firmware uploads the camera took, oldest first.
struct SimFirmwareUpload {
  std::string FileName;
  long long Length = 0;
  std::string Sha256;  // lower-case hex
  bool Ok = false;
};
std::vector<SimFirmwareUpload> SimCameraUploads(int camera, bool clear = false);
