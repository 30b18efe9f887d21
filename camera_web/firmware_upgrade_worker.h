#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "camera_web/firmware_progress.h"
#include "discovery/camera_table.h"
#include "platform/manual_reset_event.h"

// The progress dialog of the running Firmware Upgrade command, null at other
// times. The command sets it on the user-interface thread before it starts the
// worker and clears it only after the worker has ended; the worker reaches the
// dialog only through it.
extern std::atomic<FirmwareProgressView*> CurrentFirmwareDialog;

// The one firmware upload job of the program. The command fills it on the
// user-interface thread while no worker runs; the worker only reads it, but for
// FirstNotSent. The four
// lists hold one entry per camera, in the order the cameras are upgraded.
struct FirmwareUpgradeThreadData {
  CCameraSearcher* Searcher =
      nullptr;  // the table to look cameras up in; the codes go to its window
  std::vector<std::int32_t> CameraIds;
  std::vector<std::string> Addresses;  // each camera's IpAddress
  std::vector<std::int32_t> WebPorts;
  std::vector<std::string> Names;  // each camera's Name, or its IpAddress when that is empty
  char FilePath[256] = {};
  // Written by the worker, read after Stopped: the cameras from this index on
  // were never tried, a stop came first, and the worker posted nothing for them.
  // The number of cameras when each was tried or failed.
  std::size_t FirstNotSent = 0;
  // Written by the worker, read after Stopped: how many cameras answered that
  // they took the file (CAMERA_STATUS_DONE) and how many failed.
  std::size_t DoneCount = 0;
  std::size_t FailedCount = 0;
  platform::ManualResetEvent Started;
  platform::ManualResetEvent Stop;
  platform::ManualResetEvent Stopped;
  std::thread Thread;
};

// Every wait of the worker: for the dialog, the connection, room to send, the answer.
inline constexpr std::chrono::milliseconds kFirmwareUploadWait{100};

// For tests only: every send of the workers that start from now on offers the
// socket at most bytes (0: no limit), as a socket with little room takes only
// part of a chunk. The program never calls it.
void SetFirmwareSendLimitForTesting(std::size_t bytes);

// Files of this size or more are refused: the request's byte counts are 32-bit
// and the heads need room beside the file.
inline constexpr std::uint64_t kFirmwareFileSizeLimit = (std::uint64_t{1} << 32) - (1u << 20);

// Why the file at path cannot be uploaded, as one line for the user, or nothing
// when it can: a path that does not fit the job, a name that would change the
// part head (a double quote, CR or LF), a file that cannot be opened, one too
// large for the request. Reads only the file's size.
std::optional<std::string> FirmwareFileProblem(std::string_view path);

// Whether a camera's answer to the upload (the text of its first read) says it
// took the file: "\r\nOK\r\n" anywhere in it, a line "OK" after the first line.
bool IsFirmwareAccepted(std::string_view answer);

// The worker. Uploads the file to the cameras one after another by a multipart
// POST to /cgi-bin/set_firmware.cgi, posting CAMERA_STATUS_PROCESSING and then
// CAMERA_STATUS_DONE or CAMERA_STATUS_FAIL for each, and reports to the dialog
// once it is ready (phase, bytes sent, cameras done). A camera that is offline,
// shares its address with another camera (any of them might take the upload)
// or has left the table fails at once. After the last camera it closes the
// dialog. When stopped, the camera being uploaded gets CAMERA_STATUS_FAIL and
// the ones after it nothing (FirstNotSent); when the file cannot be opened,
// every camera gets CAMERA_STATUS_FAIL. Either way the dialog is left open.
// Once a camera has its whole upload, the phase says that the worker waits for
// its answer.
void FirmwareUpgradeThreadProc(FirmwareUpgradeThreadData* job);

// User-interface thread. StartFirmwareUpgrade resets the three events, starts
// the worker and waits until it runs. StopFirmwareUpgrade, when a worker was
// started, sets Stop, waits for Stopped and joins the thread; otherwise it does
// nothing. The caller may first wait for Stopped itself and then call
// StopFirmwareUpgrade to join. When no thread can be started,
// StartFirmwareUpgrade posts CAMERA_STATUS_FAIL for every camera and sets
// Stopped but not Started, leaving the dialog open as a stopped worker does.
void StartFirmwareUpgrade(FirmwareUpgradeThreadData& job);
void StopFirmwareUpgrade(FirmwareUpgradeThreadData& job);
