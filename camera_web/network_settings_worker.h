#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "discovery/camera_table.h"
#include "platform/manual_reset_event.h"

// The one network-settings job of the program. The Assign IP command fills it on
// the user-interface thread while no worker runs, and reads Result only after
// Stopped; the worker reads the rest and writes Result. No lock guards it.
struct SetNetworkThreadData {
  CCameraSearcher* Searcher = nullptr;  // the codes go to its main window
  std::int32_t CameraId = 0;
  char Address[16] = {};           // where the request goes: the camera's IpAddress...
  std::int32_t WebPort = 0;        // ...and WebPort
  char MacAddress[18] = {};        // whose login the request presents (HttpCredentialFor)
  std::uint8_t OldDhcpEnable = 0;  // the camera's DhcpEnable before the change
  std::uint8_t NewDhcpEnable = 0;  // 1: the camera takes its address by DHCP
  char NewIp[16] = {};
  char NewNetMask[16] = {};
  char NewGateway[16] = {};
  char NewDns1[16] = {};
  char NewDns2[16] = {};
  // 1 once the request went out and the camera did not say that it failed; 0
  // otherwise, with LoginRefused when it refused the credential (401).
  std::int32_t Result = 0;
  bool LoginRefused = false;
  platform::ManualResetEvent Started;
  platform::ManualResetEvent Stop;
  platform::ManualResetEvent Stopped;
  std::thread Thread;
};

// Every wait of the worker, for the connection and for the answer.
inline constexpr std::chrono::milliseconds kSetNetworkWait{1000};
// How many waits the worker gives the camera's answer. A camera that applies
// the settings may leave its address before it answers: silence for this long,
// or a closed connection, counts as the settings taken.
inline constexpr int kSetNetworkAnswerWaits = 3;

// The query of /cgi-bin/set_ipaddr.cgi for the job. DHCP switched on sends only
// "dhcpenable=1"; a static camera gets the five addresses, preceded by
// "dhcpenable=0" when it had DHCP on before. A flag counts as on when it is not 0.
std::string NetworkSettingsQuery(const SetNetworkThreadData& job);

// The worker: posts CAMERA_STATUS_PROCESSING, connects (waiting in 1 s steps
// for as long as the connection neither stands nor fails, until Stop), sends the
// settings request and reads the status line of the camera's answer, if one
// comes within kSetNetworkAnswerWaits. It posts CAMERA_STATUS_DONE when the
// request went out and no answer says it failed; CAMERA_STATUS_FAIL when it could
// not be sent or the answer's status is 4xx or 5xx (401: LoginRefused), all with
// the job's CameraId.
void SetNetworkThreadProc(SetNetworkThreadData* job);

// User-interface thread. StartSetNetwork resets the three events, starts the
// worker and waits until it runs. StopSetNetwork, when a worker was started,
// sets Stop, waits for Stopped and joins the thread; otherwise it does nothing.
// The caller may first wait for Stopped itself (keeping its windows painted)
// and then call StopSetNetwork to join. When no thread can be started,
// StartSetNetwork posts CAMERA_STATUS_FAIL for the camera and sets Stopped but
// not Started, as for a worker that has ended.
void StartSetNetwork(SetNetworkThreadData& job);
void StopSetNetwork(SetNetworkThreadData& job);
