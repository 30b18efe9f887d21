/*
 * Runs a worker thread that fetches camera snapshots over HTTP again and again and hands each
 * complete picture to the preview. SnapshotFetch advances one phase per step: connect, send the
 * request with the camera's credential, read the header, read the body into a reused buffer until
 * Content-Length bytes are in, deliver, pause and start over. Any failure clears the preview,
 * pauses and reconnects. Stop is checked between steps and cuts pauses short, and StartSnapshot
 * and StopSnapshot coordinate with the thread through the Started, Stop and Stopped events.
 */
#include "camera_web/snapshot_worker.h"

#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "camera_web/camera_connection.h"
#include "camera_web/credential_store.h"
#include "camera_web/snapshot_head.h"
#include "discovery/camera_info.h"
#include "platform/thread_start.h"

namespace {

enum class Phase { Connect, WaitConnect, Send, WaitAnswer, Read, Deliver, Failure };

// The picture buffer: grows to the largest body seen and is reused for smaller ones.
class PictureBuffer {
 public:
  bool Reserve(std::size_t size) {
    // The buffer never shrinks, so a smaller picture reuses the larger allocation.
    if (size <= m_capacity) {
      return true;
    }
    // With nothrow a failed allocation returns false instead of throwing on the worker thread;
    // capacity drops to zero, so the next Reserve tries again.
    m_bytes.reset(new (std::nothrow) std::uint8_t[size]);
    m_capacity = m_bytes ? size : 0;
    return m_bytes != nullptr;
  }
  std::uint8_t* Data() { return m_bytes.get(); }
  std::size_t Capacity() const { return m_capacity; }

 private:
  std::unique_ptr<std::uint8_t[]> m_bytes;
  std::size_t m_capacity = 0;
};

class SnapshotFetch {
 public:
  // strnlen bounds the address at the field's size, so a field without a terminating NUL is not
  // read beyond it.
  explicit SnapshotFetch(SnapshotThreadData& job)
      : m_job(job),
        m_endpoint{std::string(job.Address, ::strnlen(job.Address, sizeof job.Address)),
                   job.WebPort},
        m_mac(FieldText(job.MacAddress)) {}

  // One step after another, looking at Stop after each.
  void Run() {
    Phase phase = Phase::Connect;
    while (!m_job.Stop.IsSet()) {
      phase = Step(phase);
    }
    // The connection is closed only here, once Stop ends the loop.
    m_connection.Close();
  }

 private:
  Phase Step(Phase phase) {
    const auto wait = kSnapshotTimeouts.Wait;
    switch (phase) {
      case Phase::Connect:
        // Zero body length marks the header as not yet read for the Read phase.
        m_body_length = 0;
        m_received = 0;
        m_connection.StartConnect(m_endpoint.Address, m_endpoint.TcpPort());
        return Phase::WaitConnect;
      case Phase::WaitConnect:
        switch (m_connection.WaitConnected(wait)) {
          case WaitOutcome::Ready:
            return Phase::Send;
          case WaitOutcome::Failed:
            return Phase::Failure;
          case WaitOutcome::Pending:
            // Staying in the same phase returns to Run, so Stop is looked at after every wait.
            return Phase::WaitConnect;
        }
        break;
      case Phase::Send:
        return m_connection.SendRequest(FormatSnapshotRequest(m_endpoint, HttpCredentialFor(m_mac)))
                   ? Phase::WaitAnswer
                   : Phase::Failure;
      case Phase::WaitAnswer:
        switch (m_connection.WaitReadable(wait)) {
          case WaitOutcome::Ready:
            return Phase::Read;
          case WaitOutcome::Failed:
            return Phase::Failure;
          case WaitOutcome::Pending:
            return Phase::WaitAnswer;
        }
        break;
      case Phase::Read:
        // ReadSnapshotHead never gives a zero length, so after the first read m_body_length is
        // nonzero and later reads go to ReadBody.
        if (!(m_body_length == 0 ? ReadHeader() : ReadBody())) {
          return Phase::Failure;
        }
        // A body that came whole with the header is delivered at once; with 50000 bytes announced
        // and 1000 received, the worker waits and reads again.
        return m_received >= m_body_length ? Phase::Deliver : Phase::WaitAnswer;
      case Phase::Deliver:
        Deliver();
        m_job.Stop.Wait(kSnapshotTimeouts.Pause);  // a stop cuts the pause short; the loop ends
        return Phase::Connect;
      case Phase::Failure:
        // A failure empties the preview so an old picture is not shown as the camera's current
        // view.
        m_job.Preview->ClearPicture();
        m_job.Preview->InvalidateMainWindow();
        m_job.Stop.Wait(kSnapshotTimeouts.Pause);
        return Phase::Connect;
    }
    return phase;
  }

  // The first read: the whole header, its Content-Length and the first body bytes.
  bool ReadHeader() {
    int count = m_connection.ReadAnswer(m_answer);
    if (count <= 0) {
      return false;
    }
    std::optional<SnapshotHead> head =
        ReadSnapshotHead(std::string_view(m_answer.data(), static_cast<std::size_t>(count)));
    if (!head || !m_picture.Reserve(head->BodyLength)) {
      return false;
    }
    m_body_length = head->BodyLength;
    m_received = head->BodyStart.size();
    // Reserve made room for BodyLength, and BodyStart holds at most that many bytes, so the copy
    // fits.
    std::memcpy(m_picture.Data(), head->BodyStart.data(), m_received);
    return true;
  }

  // The following reads go straight into the picture buffer, after the bytes
  // received so far, at most as many as it has room for.
  bool ReadBody() {
    // The room runs to the buffer's capacity, which can exceed this body's length when the buffer
    // was grown for a larger one.
    std::span<std::uint8_t> room(m_picture.Data() + m_received, m_picture.Capacity() - m_received);
    int count = m_connection.ReceiveInto(room);
    if (count <= 0) {
      return false;
    }
    m_received += static_cast<std::size_t>(count);
    return true;
  }

  void Deliver() {
    // The preview's mutex keeps other holders of it from seeing the picture mid-update; only
    // m_body_length bytes are handed over.
    std::lock_guard lock(m_job.Preview->PictureMutex());
    m_job.Preview->SetPictureBytes(m_picture.Data(), m_body_length);
  }

  SnapshotThreadData& m_job;
  CameraEndpoint m_endpoint;
  std::string m_mac;
  CameraConnection m_connection;
  AnswerBuffer m_answer{};
  PictureBuffer m_picture;
  std::size_t m_body_length = 0;
  std::size_t m_received = 0;
};

}  // namespace

void SnapshotThreadProc(SnapshotThreadData* job) {
  job->Started.Set();
  // A stop already set before the fetch begins skips it, but Stopped is still set so the waiter is
  // released.
  if (!job->Stop.IsSet()) {
    SnapshotFetch(*job).Run();
  }
  job->Stopped.Set();
}

void StartSnapshot(SnapshotThreadData& job) {
  job.Started.Reset();
  job.Stop.Reset();
  job.Stopped.Reset();
  if (!platform::TryStartThread(job.Thread, SnapshotThreadProc, &job)) {
    job.Stopped.Set();  // no worker: the preview keeps what it shows
    return;
  }
  // Waiting for Started ensures StopSnapshot, called afterwards, sees a running worker.
  job.Started.Wait();
}

void StopSnapshot(SnapshotThreadData& job) {
  // With no worker started, including a failed thread start, there is no thread to join.
  if (!job.Started.IsSet()) {
    return;
  }
  job.Stop.Set();
  job.Stopped.Wait();
  job.Thread.join();
  // Resetting Started makes a second StopSnapshot return at once.
  job.Started.Reset();
}
