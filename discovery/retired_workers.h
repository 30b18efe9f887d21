#pragma once

#include "discovery/camera_table.h"
#include "platform/batch_thread.h"

// Camera records taken out of the table whose workers are still winding down.
// A worker notices its stop only at the end of its current wait, up to a
// second, so the records are waited for and freed on a thread of their own:
// neither the window's thread at Search nor a receive thread that moves a
// camera waits for a removed camera's worker.
class RetiredWorkers {
 public:
  // Tells each record's worker to stop, and frees the record once it has. When
  // no thread can be had, or once Finish has begun, waits for them here.
  void Take(RetiredCameras records);
  // Returns once every record taken so far is freed.
  void Finish() { m_waiting.Finish(); }

 private:
  platform::BatchThread<std::unique_ptr<MySearchResult>> m_waiting{StopCameraThreads};
};
