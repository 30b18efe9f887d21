#include "camera_web/network_settings_worker.h"

#include <cstring>
#include <string_view>

#include "camera_web/camera_connection.h"
#include "camera_web/http_credential.h"
#include "platform/thread_start.h"

namespace {

template <std::size_t N>
std::string_view Text(const char (&field)[N]) {
  return std::string_view(field, ::strnlen(field, N));
}

enum class SetNetworkPhase { Connect, WaitConnect, Send };

// Connects and sends the request; true when it went out. Ends early on Stop or
// on a failed connection.
bool SendSettings(SetNetworkThreadData& job) {
  CameraEndpoint camera{std::string(Text(job.Address)), job.WebPort};
  CameraConnection connection;
  SetNetworkPhase phase = SetNetworkPhase::Connect;
  while (!job.Stop.IsSet()) {
    switch (phase) {
      case SetNetworkPhase::Connect:
        connection.StartConnect(camera.Address, camera.TcpPort());
        phase = SetNetworkPhase::WaitConnect;
        break;
      case SetNetworkPhase::WaitConnect:
        switch (connection.WaitConnected(kSetNetworkWait)) {
          case WaitOutcome::Ready:
            phase = SetNetworkPhase::Send;
            break;
          case WaitOutcome::Failed:
            return false;
          case WaitOutcome::Pending:
            break;
        }
        break;
      case SetNetworkPhase::Send:
        // The answer is not read: the settings count as applied once sent.
        return connection.SendRequest(FormatNetworkSettingsRequest(
            camera, NetworkSettingsQuery(job), CurrentHttpCredential()));
    }
  }
  return false;
}

}  // namespace

std::string NetworkSettingsQuery(const SetNetworkThreadData& job) {
  if (job.NewDhcpEnable != 0) {
    return "dhcpenable=1";
  }
  std::string query = job.OldDhcpEnable != 0 ? "dhcpenable=0&" : "";
  query += "netip=";
  query += Text(job.NewIp);
  query += "&netmask=";
  query += Text(job.NewNetMask);
  query += "&gateway=";
  query += Text(job.NewGateway);
  query += "&dnsip1=";
  query += Text(job.NewDns1);
  query += "&dnsip2=";
  query += Text(job.NewDns2);
  return query;
}

void SetNetworkThreadProc(SetNetworkThreadData* job) {
  job->Started.Set();
  job->Result = 0;
  PostCameraNotify(job->Searcher, CAMERA_STATUS_PROCESSING, job->CameraId);
  if (SendSettings(*job)) {
    job->Result = 1;
  }
  PostCameraNotify(job->Searcher, job->Result == 1 ? CAMERA_STATUS_DONE : CAMERA_STATUS_FAIL,
                   job->CameraId);
  job->Stopped.Set();
}

void StartSetNetwork(SetNetworkThreadData& job) {
  job.Started.Reset();
  job.Stop.Reset();
  job.Stopped.Reset();
  if (!platform::TryStartThread(job.Thread, SetNetworkThreadProc, &job)) {
    // The request cannot go out: the outcome a worker would report.
    job.Result = 0;
    PostCameraNotify(job.Searcher, CAMERA_STATUS_FAIL, job.CameraId);
    job.Stopped.Set();
    return;
  }
  job.Started.Wait();
}

void StopSetNetwork(SetNetworkThreadData& job) {
  if (!job.Started.IsSet()) {
    return;
  }
  job.Stop.Set();
  job.Stopped.Wait();
  job.Thread.join();
  job.Started.Reset();
}
