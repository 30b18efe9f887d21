#include "discovery/camera_table.h"

#include <algorithm>
#include <unordered_map>

#include "discovery/camera_searcher.h"
#include "platform/debug_output.h"
#include "platform/thread_priority.h"
#include "platform/thread_start.h"

namespace {

// Process-wide: Ids stay unique across searchers for the whole run.
std::atomic<std::int32_t> g_last_camera_id{0};

std::unique_ptr<MySearchResult> NewRecord(CCameraSearcher& searcher, const CameraInfo& info,
                                          std::int32_t online) {
  auto record = std::make_unique<MySearchResult>();
  record->Searcher = &searcher;
  record->Id = ++g_last_camera_id;
  record->Online = online;
  record->Info = info;
  return record;
}

// Whether the table can take one more record; a full table is reported once a search.
bool HasRoom(CCameraSearcher& searcher, std::string_view ip) {
  if (searcher.m_cameras.size() < kMaxCameras) {
    return true;
  }
  if (!searcher.m_table_full_reported) {
    searcher.m_table_full_reported = true;
    platform::DebugPrint("%.*s : camera table full (%zu cameras), no more are taken in\n",
                         static_cast<int>(ip.size()), ip.data(), kMaxCameras);
  }
  return false;
}

// Whether the sender may add one more new camera in this search; the first
// refusal is reported.
bool SenderMayAdd(CCameraSearcher& searcher, std::string_view ip) {
  auto found = searcher.m_new_cameras_by_sender.find(std::string(ip));
  if (found == searcher.m_new_cameras_by_sender.end() || found->second < kMaxNewCamerasPerSender) {
    return true;
  }
  if (found->second == kMaxNewCamerasPerSender) {
    ++found->second;  // counts past the limit only to report it once
    platform::DebugPrint("%.*s : more than %d new cameras in one search, the rest ignored\n",
                         static_cast<int>(ip.size()), ip.data(), kMaxNewCamerasPerSender);
  }
  return false;
}

// Camera workers spend their lives waiting on sockets. Their bursts of work,
// a thousand of them starting together, must not take the processors from
// the window's thread or the receive threads.
void RunCameraWorker(CameraWorkerProc worker, CameraThreadData* data) {
  platform::LowerThisThreadPriority();
  worker(data);
}

// Appends the record with the control record of its worker, which is not
// started yet.
MySearchResult* Append(CCameraSearcher& searcher, std::unique_ptr<MySearchResult> record) {
  auto data = std::make_unique<CameraThreadData>();
  data->Record = record.get();
  if (!searcher.m_stop_all) {
    searcher.m_stop_all = std::make_shared<platform::WakeSignal>();
  }
  data->StopAll = searcher.m_stop_all;
  record->ThreadData = std::move(data);
  searcher.m_cameras.push_back(std::move(record));
  return searcher.m_cameras.back().get();
}

// Starts the record's worker and waits until it runs.
void StartCameraThread(MySearchResult* record) {
  LaunchCameraThread(record->ThreadData.get());
  if (record->ThreadData->Thread.joinable()) {
    record->ThreadData->Started.Wait();
  }
}

}  // namespace

CameraTableLock::CameraTableLock(CCameraSearcher& searcher)
    : m_searcher(searcher), m_lock(searcher.m_camera_lock) {}

CameraTableLock::~CameraTableLock() {
  m_lock.unlock();
  m_searcher.m_retired_workers.Take(std::move(m_retired));
  if (m_stop_all) {
    m_stop_all->Raise();
  }
}

void CameraTableLock::RaiseOnRelease(std::shared_ptr<platform::WakeSignal> stop_all) {
  m_stop_all = std::move(stop_all);
}

void CameraTableLock::Retire(std::unique_ptr<MySearchResult> record) {
  m_retired.push_back(std::move(record));
}

void PostCameraNotify(CCameraSearcher* searcher, CameraNotifyCode code, std::int32_t id) {
  searcher->m_host->PostCameraNotify(code, id);
}

void ReportCameraDetailsRead(CCameraSearcher* searcher, std::int32_t id) {
  searcher->m_host->CameraDetailsRead(id);
}

std::int32_t AddCamera(CameraTableLock& lock, const CameraInfo* info, bool selected) {
  if (info == nullptr) {
    return 0;
  }
  CCameraSearcher& searcher = lock.Searcher();
  if (!HasRoom(searcher, FieldText(info->IpAddress))) {
    return 0;
  }
  MySearchResult* record = Append(searcher, NewRecord(searcher, *info, 0));
  StartCameraThread(record);
  std::int32_t id = record->Id;
  PostCameraNotify(&searcher, selected ? CAMERA_SELECTED_ADDED : CAMERA_ADDED, id);
  PostCameraNotify(&searcher, CAMERA_NAME_CHANGED, id);
  return id;
}

std::size_t AddCameras(CameraTableLock& lock, std::span<const CameraInfo> infos) {
  CCameraSearcher& searcher = lock.Searcher();
  std::vector<CameraThreadData*> added;
  for (const CameraInfo& info : infos) {
    if (!HasRoom(searcher, FieldText(info.IpAddress))) {
      break;
    }
    MySearchResult* record = Append(searcher, NewRecord(searcher, info, 0));
    added.push_back(record->ThreadData.get());
    PostCameraNotify(&searcher, CAMERA_ADDED, record->Id);
    PostCameraNotify(&searcher, CAMERA_NAME_CHANGED, record->Id);
  }
  // Nobody waits for these workers: a thousand cameras from the cache are
  // listed while their workers start.
  searcher.m_worker_launcher.Add(added);
  return added.size();
}

void RemoveCamera(CameraTableLock& lock, std::int32_t id, bool selected) {
  auto& cameras = lock.Searcher().m_cameras;
  auto found = std::find_if(cameras.begin(), cameras.end(),
                            [id](const auto& record) { return record->Id == id; });
  if (found == cameras.end()) {
    return;
  }
  PostCameraNotify(&lock.Searcher(), selected ? CAMERA_SELECTED_REMOVED : CAMERA_REMOVED, id);
  lock.Retire(std::move(*found));
  cameras.erase(found);
}

MySearchResult* FindCamera(CameraTableLock& lock, std::int32_t id) {
  for (auto& record : lock.Searcher().m_cameras) {
    if (record->Id == id) {
      return record.get();
    }
  }
  return nullptr;
}

void ClearCameras(CameraTableLock& lock) {
  CCameraSearcher& searcher = lock.Searcher();
  for (auto& record : searcher.m_cameras) {
    lock.Retire(std::move(record));
  }
  searcher.m_cameras.clear();
  // Every worker that watches this signal is retired: it is raised once they
  // are told to stop, and the next cameras get a signal of their own.
  lock.RaiseOnRelease(std::move(searcher.m_stop_all));
  searcher.m_new_cameras_by_sender.clear();
  searcher.m_table_full_reported = false;
  // The table no longer holds what the cache file held: the next save may replace it.
  searcher.m_cache_file_records = 0;
}

void ReportCamera(CCameraSearcher* searcher, std::string_view ip, std::int32_t port,
                  std::string_view mac, std::string_view uuid, SightingPort port_source) {
  CameraInfo sighting = EmptyCameraInfo();
  // A sighting that does not fit the record's fields cannot be stored: ignore it.
  if (!SetFieldText(sighting.IpAddress, ip) || !SetFieldText(sighting.MacAddress, mac) ||
      !SetFieldText(sighting.Uuid, uuid)) {
    return;
  }
  sighting.WebPort = port;

  CameraTableLock lock(*searcher);
  auto& cameras = searcher->m_cameras;
  auto known = std::find_if(cameras.begin(), cameras.end(), [&](const auto& record) {
    return EqualsIgnoringCase(FieldText(record->Info.MacAddress), mac) &&
           EqualsIgnoringCase(FieldText(record->Info.Uuid), uuid);
  });

  if (known != cameras.end()) {
    const MySearchResult& record = **known;
    if (EqualsIgnoringCase(FieldText(record.Info.IpAddress), ip) &&
        (record.Info.WebPort == port || port_source == SightingPort::Default)) {
      return;
    }
    // The camera moved: a new record under a new Id keeps its details and selection.
    bool selected = record.Id == searcher->m_host->SelectedCameraId();
    CameraInfo moved = record.Info;
    std::memcpy(moved.IpAddress, sighting.IpAddress, sizeof moved.IpAddress);
    std::memcpy(moved.MacAddress, sighting.MacAddress, sizeof moved.MacAddress);
    std::memcpy(moved.Uuid, sighting.Uuid, sizeof moved.Uuid);
    moved.WebPort = port;
    RemoveCamera(lock, record.Id, selected);
    AddCamera(lock, &moved, selected);
    return;
  }

  if (!searcher->m_host->IsSearchRunning() || !SenderMayAdd(*searcher, ip) ||
      !HasRoom(*searcher, ip)) {
    return;
  }
  // The receive thread neither starts the worker nor waits for it to run: under
  // the table lock, a site of hundreds of cameras would come into the list one
  // thread start at a time. Stopping a worker that has not yet run is safe.
  MySearchResult* record = Append(*searcher, NewRecord(*searcher, sighting, 1));
  ++searcher->m_new_cameras_by_sender[std::string(ip)];
  PostCameraNotify(searcher, CAMERA_ADDED, record->Id);
  searcher->m_worker_launcher.Add({record->ThreadData.get()});
}

bool IsAddressShared(CameraTableLock& lock, const MySearchResult& record) {
  std::string_view ip = FieldText(record.Info.IpAddress);
  std::string_view mac = FieldText(record.Info.MacAddress);
  return std::any_of(lock.Searcher().m_cameras.begin(), lock.Searcher().m_cameras.end(),
                     [&](const auto& other) {
                       return FieldText(other->Info.IpAddress) == ip &&
                              !EqualsIgnoringCase(FieldText(other->Info.MacAddress), mac);
                     });
}

std::vector<std::int32_t> CamerasAtSharedAddresses(CameraTableLock& lock) {
  struct Holders {
    std::string_view FirstMac;
    bool Shared = false;
  };
  const auto& cameras = lock.Searcher().m_cameras;
  std::unordered_map<std::string_view, Holders> by_address;
  for (const auto& record : cameras) {
    std::string_view mac = FieldText(record->Info.MacAddress);
    auto [holders, first] = by_address.try_emplace(FieldText(record->Info.IpAddress), Holders{mac});
    if (!first && !EqualsIgnoringCase(holders->second.FirstMac, mac)) {
      holders->second.Shared = true;
    }
  }
  std::vector<std::int32_t> shared;
  for (const auto& record : cameras) {
    if (by_address[FieldText(record->Info.IpAddress)].Shared) {
      shared.push_back(record->Id);
    }
  }
  return shared;
}

void RetryRefusedLogins(CCameraSearcher* searcher) {
  CameraTableLock lock(*searcher);
  for (const auto& record : searcher->m_cameras) {
    if (record->LoginRefused == 1) {
      record->ThreadData->Retry.Set();
    }
  }
}

std::vector<std::string> CameraAddressTexts(CameraTableLock& lock) {
  std::vector<std::string> addresses;
  for (const auto& record : lock.Searcher().m_cameras) {
    addresses.emplace_back(FieldText(record->Info.IpAddress));
    addresses.emplace_back(FieldText(record->Info.NetIp));
  }
  return addresses;
}

std::vector<CameraCopy> CopyCameras(CameraTableLock& lock) {
  std::vector<CameraCopy> cameras;
  cameras.reserve(lock.Searcher().m_cameras.size());
  for (const auto& record : lock.Searcher().m_cameras) {
    cameras.push_back({record->Id, record->Info, record->Online});
  }
  return cameras;
}

std::vector<NamedAddress> OtherCamerasAddresses(CameraTableLock& lock, std::int32_t id) {
  std::vector<NamedAddress> others;
  for (const auto& record : lock.Searcher().m_cameras) {
    if (record->Id != id) {
      const std::string_view address = FieldText(record->Info.IpAddress);
      const std::string_view name = FieldText(record->Info.Name);
      others.push_back({std::string(address), std::string(name.empty() ? address : name)});
    }
  }
  return others;
}

void LaunchCameraThread(CameraThreadData* data) {
  MySearchResult* record = data->Record;
  if (data->Stop.IsSet()) {
    data->Stopped.Set();  // removed before it ran: no thread is needed
  } else if (!platform::TryStartThread(data->Thread, RunCameraWorker,
                                       record->Searcher->m_camera_worker, data)) {
    // The record stays in the table, shown offline.
    record->Reachability = WebReachability::Unreachable;
    if (record->Online.exchange(0) != 0) {
      PostCameraNotify(record->Searcher, CAMERA_ONLINE_CHANGED, record->Id);
    }
    platform::DebugPrint("%s : no worker thread could be started\n", record->Info.IpAddress);
    data->Stopped.Set();
  }
  data->Launched.Set();
}

void LaunchCameraThreads(std::vector<CameraThreadData*>& workers) {
  for (CameraThreadData* data : workers) {
    LaunchCameraThread(data);
  }
}

void StopCameraThreads(RetiredCameras& records) {
  for (auto& record : records) {
    record->ThreadData->Stop.Set();
  }
  for (auto& record : records) {
    record->ThreadData->Launched.Wait();
    record->ThreadData->Stopped.Wait();
    if (record->ThreadData->Thread.joinable()) {  // not when it could not be started
      record->ThreadData->Thread.join();
    }
    record.reset();
  }
  records.clear();
}
