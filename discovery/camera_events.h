#pragma once

#include <cstdint>

// The notification codes of WM_CAMERA_NOTIFY: every change of the camera table,
// and of a camera's state that the user sees, travels to the main window as one
// posted notification carrying a code and the camera's Id (0 for
// CAMERA_STATUS_CLEAR).
enum CameraNotifyCode : int {
  CAMERA_ADDED = 0,
  CAMERA_SELECTED_ADDED = 1,
  CAMERA_REMOVED = 2,
  CAMERA_SELECTED_REMOVED = 3,
  CAMERA_NAME_CHANGED = 4,
  CAMERA_MODEL_CHANGED = 5,
  CAMERA_SERIAL_CHANGED = 6,
  CAMERA_VERSION_CHANGED = 7,
  CAMERA_ONLINE_CHANGED = 8,
  CAMERA_STATUS_CLEAR = 9,
  CAMERA_STATUS_WAITING = 10,
  CAMERA_STATUS_PROCESSING = 11,
  CAMERA_STATUS_DONE = 12,
  CAMERA_STATUS_FAIL = 13,
};

// What the main window provides to the camera table. Every member is called from
// any thread (receive threads, camera workers, the window's own thread), possibly
// while m_camera_lock is held: implementations must not block, must not wait for
// the window's thread and must not take m_camera_lock.
class CameraTableHost {
 public:
  // Queues WM_CAMERA_NOTIFY for the main window; never waits for it to be handled.
  virtual void PostCameraNotify(CameraNotifyCode code, std::int32_t id) = 0;
  // The Id of the camera selected in the list, 0 for none.
  virtual std::int32_t SelectedCameraId() = 0;
  // True from the start of a search until its dialog has closed and the cache was saved.
  virtual bool IsSearchRunning() = 0;
  // All ten details of the camera have been read, by its worker or from its
  // vendor search reply. The main window has no use for it; a caller that waits
  // for the details (the terminal program) does.
  virtual void CameraDetailsRead(std::int32_t /*id*/) {}

 protected:
  ~CameraTableHost() = default;
};
