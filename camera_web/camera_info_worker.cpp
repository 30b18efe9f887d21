#include "camera_web/camera_info_worker.h"

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "camera_web/camera_connection.h"
#include "camera_web/credential_store.h"
#include "discovery/camera_address.h"
#include "platform/debug_output.h"
#include "platform/manual_reset_event.h"

namespace {

std::atomic<std::chrono::milliseconds::rep> g_wait_ms{kCameraInfoTimeouts.Wait.count()};
std::atomic<std::chrono::milliseconds::rep> g_monitor_pause_ms{
    kCameraInfoTimeouts.MonitorPause.count()};
std::atomic<std::chrono::milliseconds::rep> g_recheck_pause_ms{
    kCameraInfoTimeouts.RecheckPause.count()};

CameraInfoTimeouts CurrentTimeouts() {
  return {std::chrono::milliseconds(g_wait_ms.load()),
          std::chrono::milliseconds(g_monitor_pause_ms.load()),
          std::chrono::milliseconds(g_recheck_pause_ms.load())};
}

struct InfoQuery {
  std::string_view Path;
  std::string_view Key;
};

// In the order the worker asks them. The first four are the fields the camera
// list shows, each with its notification code (CAMERA_NAME_CHANGED + index).
constexpr std::array<InfoQuery, 10> kInfoQueries{{
    {"/cgi-bin/get_maintenance.cgi", "name"},
    {"/cgi-bin/get_firmware.cgi", "model"},
    {"/vb.htm", "getserialnum"},
    {"/cgi-bin/get_firmware.cgi", "version"},
    {"/cgi-bin/get_ipaddr.cgi", "dhcpenable"},
    {"/cgi-bin/get_ipaddr.cgi", "netip"},
    {"/cgi-bin/get_ipaddr.cgi", "netmask"},
    {"/cgi-bin/get_ipaddr.cgi", "gateway"},
    {"/cgi-bin/get_ipaddr.cgi", "dnsip1"},
    {"/cgi-bin/get_ipaddr.cgi", "dnsip2"},
}};
constexpr int kLastQuery = 9;
constexpr int kLastShownQuery = 3;

// Failure counting: the count stops at kFailureCeiling, and a failure beyond it
// marks the camera unreachable. Sooner than that, so that the list says
// "Offline" within seconds of a camera's last word while the worker keeps its
// pace: a failed connection that leaves the count at kOfflineFailures or more,
// and an unanswered wait on a connection that stands that leaves it at
// kSilentOfflineWaits or more (a camera unplugged in the middle of an exchange;
// more waits, since a slow camera takes seconds to answer). At
// kNeedBroadcastFailures connection failures the vendor broadcast is asked to
// fill the details; a failed connect that leaves the count at kGiveUpFailures or
// more slows the worker down to one check every RecheckPause.
constexpr int kFailureCeiling = 99;
constexpr int kOfflineFailures = 3;
constexpr int kSilentOfflineWaits = 5;
constexpr int kNeedBroadcastFailures = 5;
constexpr int kGiveUpFailures = 98;
constexpr int kLastMonitorPass = 60;

// WaitRest waits for more of an answer that has begun in Read.
enum class InfoPhase {
  Connect,
  WaitConnect,
  Send,
  WaitAnswer,
  Read,
  WaitRest,
  Parse,
  Monitor,
  Recheck
};

// Stores a found value. An address longer than its 16-byte field holds is not
// stored: the field keeps what it had.
void StoreValue(CameraInfo& info, int query, std::string_view value) {
  switch (query) {
    case 0:
      SetFieldText(info.Name, value);
      break;
    case 1:
      SetFieldText(info.Model, value);
      break;
    case 2:
      SetFieldText(info.SerialNumber, value);
      break;
    case 3:
      SetFieldText(info.FirmwareVersion, value);
      break;
    case 4:
      info.DhcpEnable = EqualsIgnoringCase(value, "0") ? 0 : 1;
      break;
    case 5:
      SetFieldText(info.NetIp, value);
      break;
    case 6:
      SetFieldText(info.NetMask, value);
      break;
    case 7:
      SetFieldText(info.Gateway, value);
      break;
    case 8:
      SetFieldText(info.DnsIp1, value);
      break;
    case 9:
      SetFieldText(info.DnsIp2, value);
      break;
  }
}

class CameraInfoWorker {
 public:
  explicit CameraInfoWorker(CameraThreadData& data)
      : m_data(data),
        m_record(*data.Record),
        m_camera{std::string(FieldText(m_record.Info.IpAddress)), m_record.Info.WebPort},
        m_mac(FieldText(m_record.Info.MacAddress)),
        m_timeouts(CurrentTimeouts()) {
    if (m_data.StopAll) {
      m_connection.WakeOn(m_data.StopAll->Handle());
    }
  }

  // Runs the phases until Stop is set.
  void Run() {
    if (!IsCameraAddress(m_camera.Address)) {
      StayAway();
      return;
    }
    while (!m_data.Stop.IsSet()) {
      if (!Step()) {
        return;
      }
    }
  }

 private:
  // One step of the current phase; false when the worker ends.
  bool Step() {
    switch (m_phase) {
      case InfoPhase::Connect:
        // Without a socket nothing reached the camera: no failure of its own.
        if (StartConnect()) {
          m_phase = InfoPhase::WaitConnect;
        } else {
          Pause(m_timeouts.Wait);
        }
        return true;
      case InfoPhase::WaitConnect:
        return WaitConnect();
      case InfoPhase::Send:
        Send();
        return true;
      case InfoPhase::WaitAnswer:
        WaitAnswer();
        return true;
      case InfoPhase::Read:
        Read();
        return true;
      case InfoPhase::WaitRest:
        WaitRest();
        return true;
      case InfoPhase::Parse:
        Parse();
        return true;
      case InfoPhase::Monitor:
        return Monitor();
      case InfoPhase::Recheck:
        return Recheck();
    }
    return false;
  }

  // A record at an address no camera can have is never connected to: it shows
  // unreachable, its details come from its vendor search reply, and the worker
  // waits for its end (a new address makes a new record).
  void StayAway() {
    m_record.NeedUdpBroadcastData = 1;
    platform::DebugPrint("%s : not a camera address, no HTTP\n", m_camera.Address.c_str());
    SetReachability(WebReachability::Unreachable);
    m_data.Stop.Wait();
  }

  // False when the system had no socket to give.
  bool StartConnect() {
    m_had_socket = m_connection.StartConnect(m_camera.Address, m_camera.TcpPort());
    return m_had_socket;
  }

  // Waits on Stop, which the main loop looks at next.
  void Pause(std::chrono::milliseconds pause) { m_data.Stop.Wait(pause); }

  // A connection that stood but brought no answer (a refused send, an error, or
  // a close without a word): a device that accepts and closes at once would
  // otherwise be asked thousands of times a second. The same query is tried
  // again on a new connection after the pause.
  void FailExchange() {
    CountFailure();
    Pause(m_timeouts.Wait);
    m_phase = InfoPhase::Connect;
  }

  bool WaitConnect() {
    if (m_failures == kNeedBroadcastFailures) {
      m_record.NeedUdpBroadcastData = 1;
      platform::DebugPrint("%s : NeedUdpBroadcastData = 1\n", m_camera.Address.c_str());
    }
    switch (m_connection.WaitConnected(m_timeouts.Wait)) {
      case WaitOutcome::Ready:
        MarkReachable();
        m_phase = InfoPhase::Send;
        return true;
      case WaitOutcome::Pending:
        CountFailure(kOfflineFailures);
        return true;
      case WaitOutcome::Failed:
        CountFailure(kOfflineFailures);
        if (m_failures < kGiveUpFailures) {
          m_phase = InfoPhase::Connect;
          return true;
        }
        SetReachability(WebReachability::Unreachable);
        platform::DebugPrint("%s : HTTP connection failed..\n", m_camera.Address.c_str());
        m_connection.Close();
        m_phase = InfoPhase::Recheck;
        return true;
    }
    return false;
  }

  void Send() {
    const InfoQuery& query = kInfoQueries[m_query];
    m_credential = HttpCredentialFor(m_mac);
    std::string request = FormatInfoQueryRequest(m_camera, query.Path, query.Key, m_credential);
    if (m_connection.SendRequest(request)) {
      m_received = 0;
      m_phase = InfoPhase::WaitAnswer;
    } else {
      FailExchange();
    }
  }

  void WaitAnswer() {
    switch (m_connection.WaitReadable(m_timeouts.Wait)) {
      case WaitOutcome::Ready:
        MarkReachable();
        m_phase = InfoPhase::Read;
        break;
      case WaitOutcome::Pending:
        CountFailure(kSilentOfflineWaits);  // a silent camera is waited for without end
        break;
      case WaitOutcome::Failed:
        FailExchange();
        break;
    }
  }

  // One read of the answer. It is whole once the body that its head announces
  // is in (Content-Length bytes, or the last of its chunks), or at the camera's
  // close when the head gives neither; an answer that outgrows the buffer is
  // judged by what fits.
  void Read() {
    int count = m_received == 0 ? m_connection.ReadAnswer(m_answer)
                                : m_connection.ReadMoreAnswer(m_answer, m_received);
    if (count < 0) {
      FailExchange();
      return;
    }
    m_received += static_cast<std::size_t>(count);
    std::optional<AnswerHead> head = FindAnswerHead({m_answer.data(), m_received});
    std::optional<std::size_t> length = head ? head->ContentLength : std::nullopt;
    if (count == 0) {
      // A close without a word, or before the announced body is in, fails.
      if (m_received == 0 || length) {
        FailExchange();
      } else {
        m_phase = InfoPhase::Parse;
      }
      return;
    }
    bool whole = m_received == kAnswerBufferSize - 1 ||
                 (head && AnswerBodyIsWhole({m_answer.data(), m_received}, *head));
    m_phase = whole ? InfoPhase::Parse : InfoPhase::WaitRest;
  }

  // A camera that stops in the middle of its answer for a whole wait fails the
  // exchange: the same query is asked again on a new connection.
  void WaitRest() {
    if (m_connection.WaitReadable(m_timeouts.Wait) == WaitOutcome::Ready) {
      m_phase = InfoPhase::Read;
    } else {
      FailExchange();
    }
  }

  void Parse() {
    if (AnswerRefusesLogin(AnswerText(m_answer))) {
      RefuseLogin();
      return;
    }
    if (m_record.LoginRefused.exchange(0) == 1) {
      PostCameraNotify(m_record.Searcher, CAMERA_ONLINE_CHANGED, m_record.Id);
    }
    CgiValueResult result = FindCgiValue(AnswerText(m_answer), kInfoQueries[m_query].Key);
    bool shown = m_query <= kLastShownQuery;
    // A camera that does not know a shown key still gets its row refreshed.
    if (result.Kind == CgiValueResult::Found ||
        (result.Kind == CgiValueResult::Unsupported && shown)) {
      StoreAnswer(result, shown);
    }
    if (m_query < kLastQuery) {
      ++m_query;
      m_phase = InfoPhase::Connect;
    } else {
      ReportCameraDetailsRead(m_record.Searcher, m_record.Id);
      m_query = 0;
      m_monitor_pass = 0;
      m_phase = InfoPhase::Monitor;
    }
  }

  // The camera refused the credential. Nothing of the answer is stored: a
  // login page may hold text that reads as a value (an input's name=...). Its
  // vendor search reply fills its details instead, and the queries start over
  // after the monitor, or at once when the credential changes.
  void RefuseLogin() {
    // Set before the credential is looked at: whoever changes the credential
    // after this look finds the camera refused and has it retried.
    bool newly_refused = m_record.LoginRefused.exchange(1) == 0;
    if (HttpCredentialFor(m_mac) != m_credential) {
      m_phase = InfoPhase::Connect;  // the same query with the new credential
    } else {
      if (m_record.NeedUdpBroadcastData.exchange(1) == 0) {
        platform::DebugPrint("%s : NeedUdpBroadcastData = 1\n", m_camera.Address.c_str());
      }
      m_query = 0;
      m_monitor_pass = 0;
      m_phase = InfoPhase::Monitor;
    }
    if (newly_refused) {
      PostCameraNotify(m_record.Searcher, CAMERA_ONLINE_CHANGED, m_record.Id);
    }
  }

  // Stores a found value and announces a shown field, under the table lock.
  void StoreAnswer(const CgiValueResult& result, bool shown) {
    CameraTableLock lock(*m_record.Searcher);
    // Any of the cameras at a shared address may have answered: their details
    // come from their vendor search replies instead.
    if (IsAddressShared(lock, m_record)) {
      return;
    }
    if (result.Kind == CgiValueResult::Found) {
      StoreValue(m_record.Info, m_query, result.Value);
    }
    if (shown) {
      auto code = static_cast<CameraNotifyCode>(CAMERA_NAME_CHANGED + m_query);
      PostCameraNotify(m_record.Searcher, code, m_record.Id);
    }
  }

  // One pass of the reachability check between two rounds of queries. A retry
  // (a new credential) starts the next round at once.
  bool Monitor() {
    if (m_data.Retry.IsSet()) {
      StartQueries();
      return true;
    }
    if (m_monitor_pass == 0) {
      StartConnect();
    }
    WaitOutcome outcome = m_connection.WaitConnected(m_timeouts.Wait);
    if (outcome == WaitOutcome::Pending) {
      CountFailure(kOfflineFailures);
    } else {
      if (WaitForStopOrRetry(m_timeouts.MonitorPause)) {
        return false;
      }
      if (m_data.Retry.IsSet()) {
        return true;
      }
      if (outcome == WaitOutcome::Ready) {
        MarkReachable();
      } else if (m_had_socket) {
        CountFailure(kOfflineFailures);
      }
      // The check's connection carried nothing: one a second per camera,
      // closed without the closing handshake and TIME_WAIT entry.
      m_connection.ResetAndClose();
      StartConnect();
    }
    if (m_monitor_pass < kLastMonitorPass) {
      ++m_monitor_pass;
    } else {
      StartQueries();
    }
    return true;
  }

  // The ten queries again from the first, with the failure count started
  // afresh. Any retry asked before is answered by them.
  void StartQueries() {
    m_data.Retry.Reset();
    m_query = 0;
    m_failures = 0;
    m_monitor_pass = 0;
    m_phase = InfoPhase::Connect;
  }

  // True when Stop ended the wait; a retry ends it early too.
  bool WaitForStopOrRetry(std::chrono::milliseconds pause) {
    return platform::WaitForEither(m_data.Stop, m_data.Retry, pause) == &m_data.Stop;
  }

  // One check of a camera given up for now (a camera restarting after a firmware
  // upgrade brings its web server up last), made at once on a retry. A
  // connection that stands brings it back online and starts the queries again
  // from the name.
  bool Recheck() {
    if (WaitForStopOrRetry(m_timeouts.RecheckPause)) {
      return false;
    }
    m_data.Retry.Reset();
    if (StartConnect() && m_connection.WaitConnected(m_timeouts.Wait) == WaitOutcome::Ready) {
      MarkReachable();
      m_query = 0;
      m_phase = InfoPhase::Send;
    } else {
      m_connection.Close();
    }
    return true;
  }

  void MarkReachable() {
    m_failures = 0;
    SetReachability(WebReachability::Reachable);
  }

  void CountFailure() {
    if (m_failures < kFailureCeiling) {
      ++m_failures;
    } else {
      SetReachability(WebReachability::Unreachable);
    }
  }

  // A connection that did not stand or an answer that did not come: from
  // offline_at failures on, the camera shows offline.
  void CountFailure(int offline_at) {
    CountFailure();
    if (m_failures >= offline_at) {
      SetReachability(WebReachability::Unreachable);
    }
  }

  // Online follows the verdict; a change of either is posted once.
  void SetReachability(WebReachability reachability) {
    std::int32_t online = reachability == WebReachability::Reachable ? 1 : 0;
    bool changed = m_record.Online.exchange(online) != online;
    changed = m_record.Reachability.exchange(reachability) != reachability || changed;
    if (changed) {
      PostCameraNotify(m_record.Searcher, CAMERA_ONLINE_CHANGED, m_record.Id);
    }
  }

  CameraThreadData& m_data;
  MySearchResult& m_record;
  // Read once: a record's address and MAC address never change while its worker runs.
  const CameraEndpoint m_camera;
  const std::string m_mac;  // whose login the requests present
  const CameraInfoTimeouts m_timeouts;

  InfoPhase m_phase = InfoPhase::Connect;
  int m_query = 0;
  int m_failures = 0;
  int m_monitor_pass = 0;
  bool m_had_socket = true;  // whether the last StartConnect found a socket
  CameraConnection m_connection;
  HttpCredential m_credential;  // the one the current request carries
  AnswerBuffer m_answer{};
  std::size_t m_received = 0;  // of the answer to the current request
};

}  // namespace

void SetCameraInfoTimeoutsForTesting(const CameraInfoTimeouts& timeouts) {
  g_wait_ms = timeouts.Wait.count();
  g_monitor_pause_ms = timeouts.MonitorPause.count();
  g_recheck_pause_ms = timeouts.RecheckPause.count();
}

void CameraInfoThreadProc(CameraThreadData* data) {
  data->Started.Set();
  {
    CameraInfoWorker worker(*data);  // closes its socket when it goes
    worker.Run();
  }
  data->Stopped.Set();
}
