// velarion-scan's search: the probe rounds of the main window's Search, the
// cameras printed as they are found (table) or at the end (CSV, JSON).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>

#include "camera_web/camera_info_worker.h"
#include "camera_web/credential_store.h"
#include "discovery/camera_cache.h"
#include "discovery/camera_searcher.h"
#include "platform/interrupt_signals.h"
#include "platform/open_file_limit.h"
#include "scan/camera_output.h"
#include "scan/scan_commands.h"
#include "scan/scan_host.h"
#include "scan/scan_searcher.h"

namespace {

using Clock = std::chrono::steady_clock;

// As the main window's probe timer: a round at once, then one every 2750 ms
// counted from the end of the previous round.
constexpr auto kProbeInterval = std::chrono::milliseconds(2750);
// How long after the search the details of the cameras found are waited for.
constexpr auto kDetailsWait = std::chrono::seconds(5);

class Search {
 public:
  Search(const ScanOptions& options, OutputFormat format, ScanHost& host, CCameraSearcher* searcher)
      : m_options(options), m_format(format), m_host(host), m_searcher(searcher) {}

  // Runs the search and the wait for details; returns the exit status.
  int Run() {
    if (m_format == OutputFormat::Table && !WriteOutput(TableHeader(m_options.Details))) {
      return 1;
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point search_end = start + m_options.Time;
    Clock::time_point next_probe = start;
    m_host.SetSearchRunning(true);
    bool searching = true;
    while (!m_host.Interrupted()) {
      Clock::time_point now = Clock::now();
      if (searching && now >= search_end) {
        // From here on the table takes in no new camera.
        searching = false;
        m_host.SetSearchRunning(false);
      }
      if (!searching &&
          (!m_options.Details || now >= search_end + kDetailsWait || AllDetailsRead())) {
        break;
      }
      // The probes go on while details are awaited: a camera whose web interface
      // cannot be reached gives its details in its next vendor search reply.
      if (now >= next_probe) {
        SendProbes(m_searcher);
        next_probe = Clock::now() + kProbeInterval;
      }
      Clock::time_point wake =
          std::min(next_probe, searching ? search_end : search_end + kDetailsWait);
      for (const ScanEvent& event : m_host.WaitForEvents(wake)) {
        if (!Handle(event)) {
          return 1;
        }
      }
    }
    m_host.SetSearchRunning(false);
    return Finish(Clock::now() - start);
  }

 private:
  // Prints a camera as soon as the table shows what its line needs.
  bool Handle(const ScanEvent& event) {
    if (event.Type == ScanEvent::DetailsRead) {
      m_details_read.insert(event.Id);
    }
    bool line_ready = m_options.Details ? event.Type == ScanEvent::DetailsRead
                                        : event.Type == ScanEvent::CameraAdded;
    if (m_format != OutputFormat::Table || !line_ready || m_printed.contains(event.Id)) {
      return true;
    }
    CameraInfo info;
    {
      CameraTableLock lock(*m_searcher);
      MySearchResult* record = FindCamera(lock, event.Id);
      if (record == nullptr) {
        return true;  // replaced meanwhile: its successor is printed under its own Id
      }
      info = record->Info;
    }
    m_printed.insert(event.Id);
    return WriteOutput(TableLine(info, m_options.Details));
  }

  bool AllDetailsRead() {
    CameraTableLock lock(*m_searcher);
    for (const auto& record : m_searcher->m_cameras) {
      if (!m_details_read.contains(record->Id)) {
        return false;
      }
    }
    return true;
  }

  int Finish(Clock::duration elapsed) {
    std::vector<TableCamera> cameras = CopyCameraTable(m_searcher);
    int status = 0;
    if (!m_options.CacheFile.empty()) {
      if (int error = WriteCameraCache(m_searcher, m_options.CacheFile); error != 0) {
        std::fprintf(stderr, "%s: the cache file %s was not written: %s\n", kProgramName,
                     m_options.CacheFile.c_str(), std::strerror(error));
        status = 1;  // the cameras are printed all the same
      }
    }
    std::string output;
    switch (m_format) {
      case OutputFormat::Table:
        for (const TableCamera& camera : cameras) {
          if (!m_printed.contains(camera.Id)) {  // details that did not come in time
            output += TableLine(camera.Info, m_options.Details);
          }
        }
        output += Summary(cameras, elapsed);
        break;
      case OutputFormat::Csv:
        output = CameraListCsv(ExportedOf(cameras));
        break;
      case OutputFormat::Json:
        output = CameraListJson(ExportedOf(cameras));
        break;
    }
    return WriteOutput(output) ? status : 1;
  }

  std::string Summary(const std::vector<TableCamera>& cameras, Clock::duration elapsed) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", std::chrono::duration<double>(elapsed).count());
    std::string line = CameraCount(cameras.size()) + " found in " + seconds + " s";
    if (m_options.Details) {
      std::size_t read = 0;
      for (const TableCamera& camera : cameras) {
        read += m_details_read.contains(camera.Id) ? 1 : 0;
      }
      line += ", details of " + std::to_string(read) + " read";
    }
    return line + (m_host.Interrupted() ? " (interrupted)\n" : "\n");
  }

  const ScanOptions& m_options;
  const OutputFormat m_format;
  ScanHost& m_host;
  CCameraSearcher* const m_searcher;
  std::set<std::int32_t> m_details_read;  // Ids whose ten details are in
  std::set<std::int32_t> m_printed;       // Ids whose table line is out
};

}  // namespace

int RunSearch(const ScanOptions& options, OutputFormat format) {
  ScanHost host;
  // Before any thread starts, so that every thread leaves Ctrl+C to the watcher.
  platform::InterruptSignals interrupts([&host] { host.Interrupt(); });
  if (options.Details) {
    LoadHttpCredential(kProgramName);
  }
  // Each camera's information worker holds a connection.
  platform::RaiseOpenFileLimit();
  ScanSearcher searcher(host, options.Details ? CameraInfoThreadProc : ContactlessCameraWorker,
                        options.Interfaces);
  if (searcher.Get() == nullptr) {
    return 1;
  }
  return Search(options, format, host, searcher.Get()).Run();
}
