#include "discovery/camera_table.h"

#include <algorithm>
#include <unordered_map>

#include "discovery/camera_searcher.h"
#include "platform/debug_output.h"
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

// Starts the record's worker without waiting for it to run. When no thread can
// be started the record is left as one whose worker has ended (Stopped set).
bool BeginCameraThread(MySearchResult* record) {
  auto data = std::make_unique<CameraThreadData>();
  data->Record = record;
  CameraThreadData* started = data.get();
  record->ThreadData = std::move(data);
  if (!platform::TryStartThread(started->Thread, record->Searcher->m_camera_worker, started)) {
    started->Stopped.Set();
    return false;
  }
  return true;
}

// A record whose worker cannot be started stays in the table, shown offline.
// Unless wait_started, the caller waits for the worker's Started.
MySearchResult* Append(CCameraSearcher& searcher, std::unique_ptr<MySearchResult> record,
                       bool wait_started = true) {
  if (!(wait_started ? StartCameraThread(record.get()) : BeginCameraThread(record.get()))) {
    record->Online = 0;
    record->Reachability = WebReachability::Unreachable;
    platform::DebugPrint("%s : no worker thread could be started\n", record->Info.IpAddress);
  }
  searcher.m_cameras.push_back(std::move(record));
  return searcher.m_cameras.back().get();
}

}  // namespace

CameraTableLock::CameraTableLock(CCameraSearcher& searcher)
    : m_searcher(searcher), m_lock(searcher.m_camera_lock) {}

CameraTableLock::~CameraTableLock() {
  m_lock.unlock();
  m_searcher.m_retired_workers.Take(std::move(m_retired));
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
  std::int32_t id = Append(searcher, NewRecord(searcher, *info, 0))->Id;
  PostCameraNotify(&searcher, selected ? CAMERA_SELECTED_ADDED : CAMERA_ADDED, id);
  PostCameraNotify(&searcher, CAMERA_NAME_CHANGED, id);
  return id;
}

std::size_t AddCameras(CameraTableLock& lock, std::span<const CameraInfo> infos) {
  CCameraSearcher& searcher = lock.Searcher();
  std::vector<MySearchResult*> added;
  for (const CameraInfo& info : infos) {
    if (!HasRoom(searcher, FieldText(info.IpAddress))) {
      break;
    }
    added.push_back(Append(searcher, NewRecord(searcher, info, 0), false));
  }
  // Every worker is started before the first wait: on a busy machine each new
  // thread waits some milliseconds for a processor, and a thousand cameras
  // started one after another kept the window from showing for seconds.
  for (MySearchResult* record : added) {
    if (record->ThreadData->Thread.joinable()) {
      record->ThreadData->Started.Wait();
    }
  }
  for (MySearchResult* record : added) {
    PostCameraNotify(&searcher, CAMERA_ADDED, record->Id);
    PostCameraNotify(&searcher, CAMERA_NAME_CHANGED, record->Id);
  }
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
  // The receive thread does not wait here for the worker to run: under the
  // table lock, with a few milliseconds per new thread on a busy machine, a
  // site of hundreds of cameras would come into the list one wait at a time.
  // Stopping a worker that has not yet run is safe: it sees Stop at once.
  std::int32_t id = Append(*searcher, NewRecord(*searcher, sighting, 1), false)->Id;
  ++searcher->m_new_cameras_by_sender[std::string(ip)];
  PostCameraNotify(searcher, CAMERA_ADDED, id);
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

bool StartCameraThread(MySearchResult* record) {
  if (!BeginCameraThread(record)) {
    return false;
  }
  record->ThreadData->Started.Wait();
  return true;
}

void StopCameraThreads(RetiredCameras& records) {
  for (auto& record : records) {
    record->ThreadData->Stop.Set();
  }
  for (auto& record : records) {
    record->ThreadData->Stopped.Wait();
    if (record->ThreadData->Thread.joinable()) {  // not when it could not be started
      record->ThreadData->Thread.join();
    }
    record.reset();
  }
  records.clear();
}
