#include "camera_web/network_settings_worker.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "camera_web/camera_connection.h"
#include "camera_web/credential_store.h"
#include "platform/thread_start.h"

namespace {

// How a settings request ended.
enum class SettingsOutcome {
  Taken,         // sent, and no answer said otherwise
  Refused,       // the camera answered with a 4xx or 5xx status
  LoginRefused,  // ...with 401: it refused the credential
  Failed,        // not sent: no connection, a refused send, or Stop
};

template <std::size_t N>
std::string_view Text(const char (&field)[N]) {
  return std::string_view(field, ::strnlen(field, N));
}

enum class SetNetworkPhase { Connect, WaitConnect, Send, WaitAnswer };

// What the camera's answer says of the settings request. Only its status line
// counts; the body of a camera's CGI answer has no fixed form.
SettingsOutcome JudgeAnswer(std::string_view answer) {
  std::optional<int> code = AnswerStatusCode(answer);
  if (code == 401) {
    return SettingsOutcome::LoginRefused;
  }
  return code && *code >= 400 && *code <= 599 ? SettingsOutcome::Refused : SettingsOutcome::Taken;
}

// Reads the answer's status line within the answer waits. Silence, a close and
// an error after the request count as taken: a camera that applies the settings
// may drop the connection, or leave its old address, before it answers.
SettingsOutcome ReadAnswer(SetNetworkThreadData& job, CameraConnection& connection) {
  AnswerBuffer answer{};
  std::size_t received = 0;
  for (int wait = 0; wait < kSetNetworkAnswerWaits && !job.Stop.IsSet();) {
    switch (connection.WaitReadable(kSetNetworkWait)) {
      case WaitOutcome::Pending:
        ++wait;
        continue;
      case WaitOutcome::Failed:
        return SettingsOutcome::Taken;
      case WaitOutcome::Ready:
        break;
    }
    int count =
        received == 0 ? connection.ReadAnswer(answer) : connection.ReadMoreAnswer(answer, received);
    if (count <= 0) {
      break;
    }
    received += static_cast<std::size_t>(count);
    std::string_view text(answer.data(), received);
    if (text.find('\n') != std::string_view::npos || received == kAnswerBufferSize - 1) {
      break;  // the status line is in
    }
  }
  return JudgeAnswer({answer.data(), received});
}

// Connects, sends the request and reads the answer. Ends early, Failed, on Stop
// or on a failed connection or send.
SettingsOutcome SendSettings(SetNetworkThreadData& job) {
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
            return SettingsOutcome::Failed;
          case WaitOutcome::Pending:
            break;
        }
        break;
      case SetNetworkPhase::Send:
        if (!connection.SendRequest(FormatNetworkSettingsRequest(
                camera, NetworkSettingsQuery(job), HttpCredentialFor(FieldText(job.MacAddress))))) {
          return SettingsOutcome::Failed;
        }
        phase = SetNetworkPhase::WaitAnswer;
        break;
      case SetNetworkPhase::WaitAnswer:
        return ReadAnswer(job, connection);
    }
  }
  return SettingsOutcome::Failed;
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
  job->LoginRefused = false;
  PostCameraNotify(job->Searcher, CAMERA_STATUS_PROCESSING, job->CameraId);
  switch (SendSettings(*job)) {
    case SettingsOutcome::Taken:
      job->Result = 1;
      break;
    case SettingsOutcome::LoginRefused:
      job->LoginRefused = true;
      break;
    case SettingsOutcome::Refused:
    case SettingsOutcome::Failed:
      break;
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
