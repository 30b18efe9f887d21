#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "discovery/camera_table.h"

// Camera records taken out of the table whose workers are still winding down.
// A worker notices its stop only at the end of its current wait, up to a
// second, so the records are waited for and freed on a thread of their own:
// neither the window's thread at Search nor a receive thread that moves a
// camera waits for a removed camera's worker.
class RetiredWorkers {
 public:
  RetiredWorkers() = default;
  ~RetiredWorkers() { Finish(); }
  RetiredWorkers(const RetiredWorkers&) = delete;
  RetiredWorkers& operator=(const RetiredWorkers&) = delete;

  // Tells each record's worker to stop, and frees the record once it has. When
  // no thread can be had, or once Finish has begun, waits for them here.
  void Take(RetiredCameras records);
  // Returns once every record taken so far is freed.
  void Finish();

 private:
  void Run();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  RetiredCameras m_waiting;  // guarded by m_mutex
  bool m_finishing = false;  // guarded by m_mutex
  std::thread m_thread;
};
