#include "discovery/camera_table.h"

#include <algorithm>

#include "discovery/camera_searcher.h"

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

MySearchResult* Append(CCameraSearcher& searcher, std::unique_ptr<MySearchResult> record) {
  StartCameraThread(record.get());
  searcher.m_cameras.push_back(std::move(record));
  return searcher.m_cameras.back().get();
}

}  // namespace

CameraTableLock::CameraTableLock(CCameraSearcher& searcher)
    : m_searcher(searcher), m_lock(searcher.m_camera_lock) {}

CameraTableLock::~CameraTableLock() {
  m_lock.unlock();
  StopCameraThreads(m_retired);
}

void CameraTableLock::Retire(std::unique_ptr<MySearchResult> record) {
  m_retired.push_back(std::move(record));
}

void PostCameraNotify(CCameraSearcher* searcher, CameraNotifyCode code, std::int32_t id) {
  searcher->m_host->PostCameraNotify(code, id);
}

std::int32_t AddCamera(CameraTableLock& lock, const CameraInfo* info, bool selected) {
  if (info == nullptr) {
    return 0;
  }
  CCameraSearcher& searcher = lock.Searcher();
  std::int32_t id = Append(searcher, NewRecord(searcher, *info, 0))->Id;
  PostCameraNotify(&searcher, selected ? CAMERA_SELECTED_ADDED : CAMERA_ADDED, id);
  PostCameraNotify(&searcher, CAMERA_NAME_CHANGED, id);
  return id;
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
  auto& cameras = lock.Searcher().m_cameras;
  for (auto& record : cameras) {
    lock.Retire(std::move(record));
  }
  cameras.clear();
}

void ReportCamera(CCameraSearcher* searcher, std::string_view ip, std::int32_t port,
                  std::string_view mac, std::string_view uuid) {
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
    if (EqualsIgnoringCase(FieldText(record.Info.IpAddress), ip) && record.Info.WebPort == port) {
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

  if (!searcher->m_host->IsSearchRunning()) {
    return;
  }
  std::int32_t id = Append(*searcher, NewRecord(*searcher, sighting, 1))->Id;
  PostCameraNotify(searcher, CAMERA_ADDED, id);
}

void StartCameraThread(MySearchResult* record) {
  auto data = std::make_unique<CameraThreadData>();
  data->Record = record;
  CameraThreadData* started = data.get();
  record->ThreadData = std::move(data);
  started->Thread = std::thread(record->Searcher->m_camera_worker, started);
  started->Started.Wait();
}

void StopCameraThreads(RetiredCameras& records) {
  for (auto& record : records) {
    record->ThreadData->Stop.Set();
  }
  for (auto& record : records) {
    record->ThreadData->Stopped.Wait();
    record->ThreadData->Thread.join();
    record.reset();
  }
  records.clear();
}
