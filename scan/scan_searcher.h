#pragma once

#include <string>
#include <vector>

#include "camera_export/camera_list_document.h"
#include "discovery/camera_info.h"
#include "discovery/camera_table.h"

class CCameraSearcher;
class CameraTableHost;

// The discovery engine of one velarion-scan run, destroyed with this object.
class ScanSearcher {
 public:
  // Opens the engine on the named interfaces (every interface that is up when
  // none is named). When an interface cannot be searched, or a discovery socket
  // cannot be opened, it writes one line on standard error and Get() is null.
  ScanSearcher(CameraTableHost& host, CameraWorkerProc worker,
               const std::vector<std::string>& interfaces);
  ~ScanSearcher();
  ScanSearcher(const ScanSearcher&) = delete;
  ScanSearcher& operator=(const ScanSearcher&) = delete;

  CCameraSearcher* Get() const { return m_searcher; }
  // The names of the interfaces searched, joined by ", ".
  std::string InterfaceNames() const;

 private:
  CCameraSearcher* m_searcher = nullptr;
};

// The cameras in the table, in table order, with their Ids and states
// (CameraStateWord).
struct TableCamera {
  std::int32_t Id;
  CameraInfo Info;
  std::string State;
};
std::vector<TableCamera> CopyCameraTable(CCameraSearcher* searcher);
// The cameras as the CSV and JSON documents write them: velarion-scan runs no
// command, so none has a command result.
std::vector<ExportedCamera> ExportedOf(const std::vector<TableCamera>& cameras);

// The program's name, which starts every line it writes on standard error.
inline constexpr char kProgramName[] = "velarion-scan";
