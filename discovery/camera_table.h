#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "discovery/camera_events.h"
#include "discovery/camera_info.h"
#include "platform/manual_reset_event.h"
#include "platform/wake_signal.h"

class CCameraSearcher;
struct MySearchResult;

// Bounds on what the devices on the network can make the program hold. A
// discovery reply can claim any identity, so one host could otherwise claim
// cameras without end, each with its own worker thread. The table holds far
// more cameras than real sites have; one sender address may add a limited
// number of new cameras per search (from one ClearCameras to the next, which
// starts every search). What is over a limit is ignored.
inline constexpr std::size_t kMaxCameras = 4096;
inline constexpr int kMaxNewCamerasPerSender = 64;

// Control record of one camera's worker thread, owned by its MySearchResult.
struct CameraThreadData {
  MySearchResult* Record = nullptr;
  platform::ManualResetEvent Started;  // set by the worker before anything else
  platform::ManualResetEvent Stop;     // set by the table to ask the worker to end
  platform::ManualResetEvent Stopped;  // set by the worker as its very last act
  // Set once Thread holds the running worker, or once it is known that none
  // will run (Stopped is then set too). Workers may be started by another
  // thread than the one that made the record.
  platform::ManualResetEvent Launched;
  // Raised once every worker of the table is told to stop together (a search's
  // ClearCameras, the searcher's end), after their Stop: the worker's socket
  // waits watch it, so that none waits out its second.
  std::shared_ptr<const platform::WakeSignal> StopAll;
  // Set by RetryRefusedLogins, reset by the worker: it leaves the pause it is in
  // and asks its queries again from the first.
  platform::ManualResetEvent Retry;
  std::thread Thread;
};

// The worker's verdict on the camera's web interface. Online cannot tell it: a
// camera that discovery has just seen starts online before any connection.
enum class WebReachability : std::int32_t {
  Undecided,    // no connection has stood yet, and the worker has not given up
  Reachable,    // the last connection stood
  Unreachable,  // the worker gave up connecting, or its failures passed their ceiling
};

// The body of a camera's worker. It must set Started first, end when it finds
// Stop set and set Stopped last, after releasing everything of its own.
using CameraWorkerProc = void (*)(CameraThreadData* data);

// One camera, owned by the camera table.
struct MySearchResult {
  CCameraSearcher* Searcher = nullptr;
  std::int32_t Id = 0;
  // Written by the worker and the vendor-reply handling without the table lock.
  std::atomic<std::int32_t> Online{0};
  std::atomic<std::int32_t> NeedUdpBroadcastData{0};
  // Written by the worker without the table lock; a change of either is posted
  // as CAMERA_ONLINE_CHANGED.
  std::atomic<WebReachability> Reachability{WebReachability::Undecided};
  // 1 from an answer that refuses the credential (401) to the next one that does not.
  std::atomic<std::int32_t> LoginRefused{0};
  CameraInfo Info = EmptyCameraInfo();  // guarded by m_camera_lock
  std::unique_ptr<CameraThreadData> ThreadData;
};

using RetiredCameras = std::vector<std::unique_ptr<MySearchResult>>;

// Holds m_camera_lock for a group of table operations. Records taken out of the
// table meanwhile have their workers stopped and are freed only after the lock
// has been released, because a worker may itself be waiting for the lock.
class CameraTableLock {
 public:
  explicit CameraTableLock(CCameraSearcher& searcher);
  ~CameraTableLock();
  CameraTableLock(const CameraTableLock&) = delete;
  CameraTableLock& operator=(const CameraTableLock&) = delete;

  CCameraSearcher& Searcher() const { return m_searcher; }
  void Retire(std::unique_ptr<MySearchResult> record);
  // Raises stop_all once the retired records' workers have been told to stop.
  void RaiseOnRelease(std::shared_ptr<platform::WakeSignal> stop_all);

 private:
  CCameraSearcher& m_searcher;
  std::unique_lock<std::mutex> m_lock;
  RetiredCameras m_retired;
  std::shared_ptr<platform::WakeSignal> m_stop_all;
};

// Table operations; the lock argument proves that m_camera_lock is held.

// Appends a record for info with a fresh Id and Online 0, starts its worker,
// waits until it runs and posts CAMERA_SELECTED_ADDED (selected) or
// CAMERA_ADDED, then CAMERA_NAME_CHANGED. Returns the new Id, or 0 when info is
// null or the table holds kMaxCameras.
std::int32_t AddCamera(CameraTableLock& lock, const CameraInfo* info, bool selected);
// AddCamera(lock, &info, false) for each of infos in order, as far as the table
// has room, except that the workers are started afterwards by the searcher's
// launcher thread and nobody waits for them. Returns how many were added.
std::size_t AddCameras(CameraTableLock& lock, std::span<const CameraInfo> infos);

// Takes the first record with id out of the table, posting CAMERA_SELECTED_REMOVED
// (selected) or CAMERA_REMOVED; its worker is told to stop when the lock is
// released, and the record is freed once the worker has ended.
void RemoveCamera(CameraTableLock& lock, std::int32_t id, bool selected);

// The record with id, or null. Valid only while the lock is held.
MySearchResult* FindCamera(CameraTableLock& lock, std::int32_t id);

// Takes every record out of the table without posting anything, and starts
// the next search's count of new cameras per sender.
void ClearCameras(CameraTableLock& lock);

// Where a sighting's web port comes from.
enum class SightingPort {
  Reported,  // the reply named the camera's web port
  // The method carries no port (the vendor protocol): port is what a new camera
  // gets, and a known camera at the same address keeps its record's port.
  Default,
};

// One sighting of a camera by a discovery method (any thread; takes the lock).
// A known camera (same MAC and uuid) at a new address or port is replaced by a
// new record; an unknown one is taken in only while a search runs, and only
// within kMaxCameras and kMaxNewCamerasPerSender for the sender address ip; its
// worker is started by the searcher's launcher thread.
void ReportCamera(CCameraSearcher* searcher, std::string_view ip, std::int32_t port,
                  std::string_view mac, std::string_view uuid,
                  SightingPort port_source = SightingPort::Reported);

// Whether the record's IpAddress is shared: another record has the same address
// and another MacAddress. Any of the devices at a shared address may answer a
// connection to it, so those records take no details from HTTP answers.
bool IsAddressShared(CameraTableLock& lock, const MySearchResult& record);
// The Ids of the records whose IpAddress is shared, in table order.
std::vector<std::int32_t> CamerasAtSharedAddresses(CameraTableLock& lock);
// The IpAddress and NetIp texts of every record, in table order: the addresses
// the cameras answer at and the ones their settings give them.
std::vector<std::string> CameraAddressTexts(CameraTableLock& lock);
// A copy of every record's Id, details and Online flag, in table order.
struct CameraCopy {
  std::int32_t Id;
  CameraInfo Info;
  std::int32_t Online;
};
std::vector<CameraCopy> CopyCameras(CameraTableLock& lock);
// The IpAddress of every record but the one with id, each with the record's
// Name (its address when it has none), in table order.
struct NamedAddress {
  std::string Address;
  std::string Name;
};
std::vector<NamedAddress> OtherCamerasAddresses(CameraTableLock& lock, std::int32_t id);

// Posts WM_CAMERA_NOTIFY to the searcher's main window.
void PostCameraNotify(CCameraSearcher* searcher, CameraNotifyCode code, std::int32_t id);
// Tells the searcher's host that the camera's ten details have been read.
void ReportCameraDetailsRead(CCameraSearcher* searcher, std::int32_t id);

// A login has changed (the new one is in force first): the workers of the
// cameras that refused the login leave their pauses and ask their queries again
// at once. Any thread; takes the lock.
void RetryRefusedLogins(CCameraSearcher* searcher);

// Starts the worker of data's record, unless Stop is already set, and sets
// Launched. When no thread can be started the record has no worker: it is left
// as one whose worker has ended (Stopped set), unreachable, with Online 0
// (CAMERA_ONLINE_CHANGED when it was 1). Any thread; never takes the lock.
void LaunchCameraThread(CameraThreadData* data);
// LaunchCameraThread for each, in order: the searcher's launcher thread.
void LaunchCameraThreads(std::vector<CameraThreadData*>& workers);
// Stops the workers of all records (every Stop first, so that all wind down at
// once), waits for each in order and frees the records. Never call it with the
// table lock held.
void StopCameraThreads(RetiredCameras& records);
