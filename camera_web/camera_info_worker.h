#pragma once

#include <chrono>

#include "discovery/camera_table.h"

// The waits of the information query worker.
struct CameraInfoTimeouts {
  // Every wait for a connection or an answer, and the pause after an exchange
  // that failed once connected or a try without a socket to make it.
  std::chrono::milliseconds Wait;
  std::chrono::milliseconds MonitorPause;  // the wait on Stop between two monitor checks
  // Between two checks of a camera whose connections kept failing.
  std::chrono::milliseconds RecheckPause;
};

inline constexpr CameraInfoTimeouts kCameraInfoTimeouts{std::chrono::milliseconds(1000),
                                                        std::chrono::milliseconds(1000),
                                                        std::chrono::milliseconds(10000)};

// For tests only: the waits of workers that start from now on. The program never
// calls it and keeps kCameraInfoTimeouts.
void SetCameraInfoTimeoutsForTesting(const CameraInfoTimeouts& timeouts);

// The body of every camera's worker (SearcherConfig::CameraWorker). It reads the
// camera's name, model, serial number, firmware version and IP settings from its
// CGI interface, one key per connection and each answer whole (to its
// Content-Length, else to the camera's close, at most what the answer buffer
// holds), stores them in the record under the table lock and posts codes 4 to 7
// for the fields the list shows; while the camera's address is shared with other
// cameras it stores nothing (their vendor search replies bring their details, see
// IsAddressShared). Between two rounds of queries it checks about once a second
// for about a minute whether the camera still accepts connections, keeping Online
// current (code 8). Three connections in a row that do not stand, or five waits
// in a row for an answer that does not come, mark the camera offline; when
// connecting keeps failing it checks the camera only every RecheckPause,
// starting over with the name once it accepts a connection again. A camera
// that refuses the credential (401) is marked LoginRefused, its details are left
// to its vendor search reply
// (NeedUdpBroadcastData), and the worker goes to the monitor until the next
// round or a Retry (RetryRefusedLogins). Every change of Online, Reachability
// or LoginRefused is posted as code 8. A record at an address that no camera can
// have (IsCameraAddress) is marked unreachable at once and never connected to.
// Every request presents the camera's login (HttpCredentialFor its MAC address).
// It ends when Stop is set.
void CameraInfoThreadProc(CameraThreadData* data);
