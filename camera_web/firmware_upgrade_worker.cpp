#include "camera_web/firmware_upgrade_worker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <span>
#include <system_error>

#include "camera_web/camera_connection.h"
#include "camera_web/credential_store.h"
#include "camera_web/firmware_upload_body.h"
#include "platform/thread_start.h"

std::atomic<FirmwareProgressView*> CurrentFirmwareDialog{nullptr};

namespace {

std::atomic<std::size_t> g_send_limit{0};

// The file's reads go through one buffer this large, so that a chunk costs a
// read from the system only every few dozen chunks.
constexpr std::size_t kFileBufferBytes = 64 * 1024;

// The firmware file, open for the whole job and read again from its start for
// every camera.
class FirmwareFile {
 public:
  explicit FirmwareFile(const std::string& path)
      : m_buffer(std::make_unique<char[]>(kFileBufferBytes)),
        m_file(std::fopen(path.c_str(), "rb")) {
    if (m_file == nullptr) {
      return;
    }
    std::setvbuf(m_file, m_buffer.get(), _IOFBF, kFileBufferBytes);
    long end = std::fseek(m_file, 0, SEEK_END) == 0 ? std::ftell(m_file) : -1;
    if (end < 0) {
      Close();
      return;
    }
    m_size = static_cast<std::uint64_t>(end);
  }
  ~FirmwareFile() { Close(); }
  FirmwareFile(const FirmwareFile&) = delete;
  FirmwareFile& operator=(const FirmwareFile&) = delete;

  bool IsOpen() const { return m_file != nullptr; }
  std::uint64_t Size() const { return m_size; }
  void Rewind() { std::rewind(m_file); }
  std::size_t Read(std::span<std::uint8_t> room) {
    return std::fread(room.data(), 1, room.size(), m_file);
  }
  void Close() {
    if (m_file != nullptr) {
      std::fclose(m_file);
      m_file = nullptr;
    }
  }

 private:
  std::unique_ptr<char[]> m_buffer;  // declared first: it must outlive the stream
  std::FILE* m_file = nullptr;
  std::uint64_t m_size = 0;
};

enum class UploadPhase { Start, WaitWritable, Send, WaitAnswer, Fail };

class FirmwareUpload {
 public:
  explicit FirmwareUpload(FirmwareUpgradeThreadData& job)
      : m_job(job),
        m_path(job.FilePath, ::strnlen(job.FilePath, sizeof job.FilePath)),
        m_file(m_path),
        m_part_head(FirmwarePartHead(FirmwareFileName(m_path))),
        m_count(job.CameraIds.size()),
        m_send_limit(g_send_limit.load()) {}

  void Run() {
    m_job.FirstNotSent = m_count;
    m_job.DoneCount = 0;
    m_job.FailedCount = 0;
    WaitForDialog();
    UploadPhase phase = UploadPhase::Start;
    while (!m_job.Stop.IsSet() && m_file.IsOpen() && m_camera < m_count) {
      phase = Step(phase);
    }
    if (m_camera == m_count) {
      if (FirmwareProgressView* dialog = CurrentFirmwareDialog.load()) {
        dialog->SetCameraCount(Count32(m_camera), Count32(m_count));
        dialog->PostClose();
      }
    } else if (m_file.IsOpen()) {
      // Stopped: the camera being uploaded fails; the ones after it were sent nothing.
      if (phase != UploadPhase::Start) {
        Finish(CAMERA_STATUS_FAIL);
      }
      m_job.FirstNotSent = m_camera;
      m_camera = m_count;
    }
    while (m_camera < m_count) {
      Finish(CAMERA_STATUS_FAIL);
    }
    m_connection.Close();
    m_file.Close();
  }

 private:
  static std::uint32_t Count32(std::size_t count) { return static_cast<std::uint32_t>(count); }

  // Status calls wait until the dialog is up; a stop ends the wait too.
  void WaitForDialog() {
    FirmwareProgressView* dialog = CurrentFirmwareDialog.load();
    if (dialog == nullptr) {
      return;
    }
    while (!dialog->ReadyEvent().Wait(kFirmwareUploadWait)) {
      if (m_job.Stop.IsSet()) {
        return;
      }
    }
  }

  UploadPhase Step(UploadPhase phase) {
    switch (phase) {
      case UploadPhase::Start:
        return StartCamera();
      case UploadPhase::WaitWritable:
        return WaitWritable();
      case UploadPhase::Send:
        return Send();
      case UploadPhase::WaitAnswer:
        return WaitAnswer();
      case UploadPhase::Fail:
        return Finish(CAMERA_STATUS_FAIL);
    }
    return phase;
  }

  UploadPhase StartCamera() {
    const std::string& name = m_job.Names[m_camera];
    m_endpoint = {m_job.Addresses[m_camera], m_job.WebPorts[m_camera]};
    m_file.Rewind();
    Post(CAMERA_STATUS_PROCESSING);

    std::uint64_t body_length = FirmwareBodyLength(m_file.Size(), FirmwareFileName(m_path));
    m_request_head = FormatFirmwareUploadRequest(
        m_endpoint, static_cast<std::uint32_t>(body_length), HttpCredentialFor(CameraMac()));
    std::uint64_t total = m_request_head.size() + body_length;
    if (total > std::numeric_limits<std::uint32_t>::max()) {
      return UploadPhase::Fail;  // the counts of the request would wrap
    }
    m_total = static_cast<std::uint32_t>(total);
    m_sent = 0;
    m_head_sent = false;
    m_chunk = {};
    m_body.Begin(m_part_head, m_file.Size());
    if (FirmwareProgressView* dialog = CurrentFirmwareDialog.load()) {
      dialog->SetPhaseText("Connect", name);
      dialog->SetProgress(0, m_total);
      dialog->SetCameraCount(Count32(m_camera), Count32(m_count));
    }
    if (!CanBeReached()) {
      return UploadPhase::Fail;
    }
    m_connection.StartConnect(m_endpoint.Address, m_endpoint.TcpPort());
    m_connected = false;
    return UploadPhase::WaitWritable;
  }

  // Whether the upload can reach the camera and no other: it is online, and no
  // other camera answers at its address. One whose record has left the table
  // counts as offline.
  bool CanBeReached() {
    CameraTableLock lock(*m_job.Searcher);
    MySearchResult* record = FindCamera(lock, m_job.CameraIds[m_camera]);
    return record != nullptr && record->Online != 0 && !IsAddressShared(lock, *record);
  }

  // The camera's MAC address, whose login the upload presents; empty when its
  // record has left the table (it then fails at CanBeReached).
  std::string CameraMac() {
    CameraTableLock lock(*m_job.Searcher);
    const MySearchResult* record = FindCamera(lock, m_job.CameraIds[m_camera]);
    return record != nullptr ? std::string(FieldText(record->Info.MacAddress)) : std::string();
  }

  // Every chunk waits for room to send; the first wait is for the connection.
  UploadPhase WaitWritable() {
    WaitOutcome outcome = m_connected ? m_connection.WaitWritable(kFirmwareUploadWait)
                                      : m_connection.WaitConnected(kFirmwareUploadWait);
    switch (outcome) {
      case WaitOutcome::Ready:
        m_connected = true;
        return UploadPhase::Send;
      case WaitOutcome::Failed:
        return UploadPhase::Fail;
      case WaitOutcome::Pending:
        return UploadPhase::WaitWritable;
    }
    return UploadPhase::Fail;
  }

  // Sends what the socket takes of the current chunk, laying out the next one
  // first when the last went out whole. The rest of a chunk that the socket did
  // not take goes after the next wait.
  UploadPhase Send() {
    if (m_chunk.empty()) {
      m_chunk = NextChunk();
      if (m_chunk.empty()) {
        return UploadPhase::Fail;  // the file gave fewer bytes than it had
      }
    }
    int taken = m_connection.SendSome(
        m_send_limit == 0 ? m_chunk : m_chunk.first(std::min(m_send_limit, m_chunk.size())));
    if (taken < 0) {
      return UploadPhase::Fail;
    }
    m_chunk = m_chunk.subspan(static_cast<std::size_t>(taken));
    m_sent += static_cast<std::uint32_t>(taken);
    if (!m_chunk.empty()) {
      return UploadPhase::WaitWritable;
    }
    FirmwareProgressView* dialog = CurrentFirmwareDialog.load();
    if (dialog != nullptr) {
      dialog->SetProgress(m_sent, m_total);
    }
    if (m_sent < m_total) {
      return UploadPhase::WaitWritable;
    }
    // A camera may take long to answer (it checks the file first): the dialog
    // says what it waits for rather than standing at 100 %.
    if (dialog != nullptr) {
      dialog->SetPhaseText("Waiting for", m_job.Names[m_camera] + " to answer");
    }
    return UploadPhase::WaitAnswer;
  }

  std::span<const std::uint8_t> NextChunk() {
    if (!m_head_sent) {
      m_head_sent = true;
      if (FirmwareProgressView* dialog = CurrentFirmwareDialog.load()) {
        dialog->SetPhaseText("Upgrade", m_job.Names[m_camera]);
      }
      return std::span(reinterpret_cast<const std::uint8_t*>(m_request_head.data()),
                       m_request_head.size());
    }
    return m_body.Next([this](std::span<std::uint8_t> room) { return m_file.Read(room); });
  }

  // The answer's first read decides.
  UploadPhase WaitAnswer() {
    switch (m_connection.WaitReadable(kFirmwareUploadWait)) {
      case WaitOutcome::Ready:
        if (m_connection.ReadAnswer(m_answer) <= 0) {
          return UploadPhase::Fail;
        }
        return Finish(IsFirmwareAccepted(AnswerText(m_answer)) ? CAMERA_STATUS_DONE
                                                               : CAMERA_STATUS_FAIL);
      case WaitOutcome::Failed:
        return UploadPhase::Fail;
      case WaitOutcome::Pending:
        return UploadPhase::WaitAnswer;  // a camera may take long; no limit
    }
    return UploadPhase::Fail;
  }

  UploadPhase Finish(CameraNotifyCode code) {
    Post(code);
    ++(code == CAMERA_STATUS_DONE ? m_job.DoneCount : m_job.FailedCount);
    ++m_camera;
    return UploadPhase::Start;
  }

  void Post(CameraNotifyCode code) {
    PostCameraNotify(m_job.Searcher, code, m_job.CameraIds[m_camera]);
  }

  FirmwareUpgradeThreadData& m_job;
  const std::string m_path;
  FirmwareFile m_file;
  const std::string m_part_head;  // the same file name for every camera
  const std::size_t m_count;
  const std::size_t m_send_limit;  // 0 but in tests
  std::size_t m_camera = 0;        // the index of the camera being upgraded

  CameraEndpoint m_endpoint;
  CameraConnection m_connection;
  bool m_connected = false;
  std::string m_request_head;
  bool m_head_sent = false;
  FirmwareBodyChunks m_body;
  std::span<const std::uint8_t> m_chunk;  // what is left to send of the current chunk
  std::uint32_t m_sent = 0;
  std::uint32_t m_total = 0;
  AnswerBuffer m_answer{};
};

}  // namespace

void SetFirmwareSendLimitForTesting(std::size_t bytes) {
  g_send_limit = bytes;
}

std::optional<std::string> FirmwareFileProblem(std::string_view path) {
  if (path.size() >= sizeof FirmwareUpgradeThreadData::FilePath) {
    return "The firmware file's path is longer than 255 bytes.";
  }
  if (FirmwareFileName(path).find_first_of("\"\r\n") != std::string_view::npos) {
    return "The firmware file's name holds a double quote or a line break.";
  }
  std::string path_text(path);
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(path_text, error);
  std::FILE* file = error ? nullptr : std::fopen(path_text.c_str(), "rb");
  if (file == nullptr) {
    return "The firmware file cannot be opened.";
  }
  std::fclose(file);
  if (size >= kFirmwareFileSizeLimit) {
    return "The firmware file is too large: an upload takes files of less than 4095 MiB.";
  }
  return std::nullopt;
}

bool IsFirmwareAccepted(std::string_view answer) {
  return answer.find("\r\nOK\r\n") != std::string_view::npos;
}

void FirmwareUpgradeThreadProc(FirmwareUpgradeThreadData* job) {
  job->Started.Set();
  {
    auto upload = std::make_unique<FirmwareUpload>(*job);  // its buffers stay off the stack
    upload->Run();
  }
  job->Stopped.Set();
}

void StartFirmwareUpgrade(FirmwareUpgradeThreadData& job) {
  job.Started.Reset();
  job.Stop.Reset();
  job.Stopped.Reset();
  job.FirstNotSent = job.CameraIds.size();
  if (!platform::TryStartThread(job.Thread, FirmwareUpgradeThreadProc, &job)) {
    // Nothing is uploaded: every camera fails, as when a worker is stopped.
    job.DoneCount = 0;
    job.FailedCount = job.CameraIds.size();
    for (std::int32_t id : job.CameraIds) {
      PostCameraNotify(job.Searcher, CAMERA_STATUS_FAIL, id);
    }
    job.Stopped.Set();
    return;
  }
  job.Started.Wait();
}

void StopFirmwareUpgrade(FirmwareUpgradeThreadData& job) {
  if (!job.Started.IsSet()) {
    return;
  }
  job.Stop.Set();
  job.Stopped.Wait();
  job.Thread.join();
  job.Started.Reset();
}
