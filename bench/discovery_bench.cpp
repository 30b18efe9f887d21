// The discovery benchmark. Inside a lab of simulated cameras (see
// run_discovery_bench.sh), the engine with the program's information worker and
// its real time-outs makes searches as the main window does: probes at once,
// then every 2750 ms. For each search it reports how long after the first probe
// every camera had its record, and every record held the camera's ten details
// (the simulator's values); the process's thread count once they were all in;
// how many replies reached the handlers and how many the kernel dropped; and at
// the end the peak resident memory. Three searches: the first one in a fresh
// lab, a repeated one after the host's neighbour cache has expired, and the same
// with the cameras answering WS-Discovery and SSDP only.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "camera_web/camera_info_worker.h"
#include "discovery/camera_searcher.h"
#include "discovery/ssdp.h"
#include "discovery/vendor_broadcast.h"
#include "discovery/ws_discovery.h"
#include "platform/open_file_limit.h"
#include "tests/support/sim_camera.h"
#include "tests/support/sim_control.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kProbeInterval = 2750ms;  // the main window's probe timer
constexpr auto kGiveUpAfter = 30s;
constexpr auto kPollInterval = 5ms;
constexpr auto kDetailsTarget = 3s;
constexpr long kResidentTargetKb = 100 * 1024;

// What a camera's record must hold once its worker is done: the simulator's values.
struct ExpectedCamera {
  std::string Mac;
  std::string Name, Model, Serial, Version;
  std::uint8_t Dhcp = 0;
  std::string NetIp, NetMask, Gateway, DnsIp1, DnsIp2;

  bool HeldBy(const CameraInfo& info) const {
    return FieldText(info.Name) == Name && FieldText(info.Model) == Model &&
           FieldText(info.SerialNumber) == Serial && FieldText(info.FirmwareVersion) == Version &&
           info.DhcpEnable == Dhcp && FieldText(info.NetIp) == NetIp &&
           FieldText(info.NetMask) == NetMask && FieldText(info.Gateway) == Gateway &&
           FieldText(info.DnsIp1) == DnsIp1 && FieldText(info.DnsIp2) == DnsIp2;
  }
};

std::optional<ExpectedCamera> AskSimulator(int index, const std::string& mac) {
  std::string settings = SimCameraSettings(index);
  if (!SimSucceeded(settings)) {
    return std::nullopt;
  }
  auto value = [&](const char* key) { return SimResponseValue(settings, key).value_or(""); };
  ExpectedCamera camera;
  camera.Mac = mac;
  camera.Name = value("name");
  camera.Model = value("model");
  camera.Serial = value("serial");
  camera.Version = value("version");
  camera.Dhcp = value("dhcpenable") == "0" ? 0 : 1;
  camera.NetIp = value("netip");
  camera.NetMask = value("netmask");
  camera.Gateway = value("gateway");
  camera.DnsIp1 = value("dnsip1");
  camera.DnsIp2 = value("dnsip2");
  return camera;
}

// Every simulated camera of the lab, by MAC text.
std::map<std::string, ExpectedCamera> LabCameras() {
  std::map<std::string, ExpectedCamera> cameras;
  std::string listing = SimControlRequest(R"({"op": "list"})");
  const std::string marker = R"({"index": )";
  for (std::size_t at = listing.find(marker); at != std::string::npos;
       at = listing.find(marker, at + 1)) {
    std::string entry = listing.substr(at, listing.find('}', at) - at);
    std::optional<std::string> index = SimResponseValue(entry, "index");
    std::optional<std::string> mac = SimResponseValue(entry, "mac");
    if (index && mac) {
      if (auto camera = AskSimulator(std::stoi(*index), *mac)) {
        cameras[*mac] = *camera;
      }
    }
  }
  return cameras;
}

// A field of /proc/self/status, such as "Threads" or "VmHWM" (in kB).
long ProcessStatus(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  return -1;
}

// Stands in for the main window: a search runs, nothing is selected, and the
// notifications are not looked at.
class SearchingHost : public CameraTableHost {
 public:
  void PostCameraNotify(CameraNotifyCode, std::int32_t) override {}
  std::int32_t SelectedCameraId() override { return 0; }
  bool IsSearchRunning() override { return true; }
};

// The program's reply handlers, each call counted: how many sightings reached them.
std::atomic<int> g_vendor_handled{0};
std::atomic<int> g_ws_discovery_handled{0};
std::atomic<int> g_ssdp_handled{0};

DiscoveryHandlers CountingStandardHandlers() {
  DiscoveryHandlers handlers;
  handlers.WsDiscovery = [](const SenderMacLookup& mac, std::string_view sender,
                            CCameraSearcher* searcher, std::string_view text) {
    ++g_ws_discovery_handled;
    HandleWsDiscoveryReply(mac, sender, searcher, text);
  };
  handlers.Ssdp = [](const SenderMacLookup& mac, std::string_view text, std::string_view sender,
                     CCameraSearcher* searcher) {
    ++g_ssdp_handled;
    HandleSsdpReply(mac, text, sender, searcher);
  };
  handlers.Broadcast = [](std::string_view sender, std::span<const std::uint8_t> buffer,
                          CCameraSearcher* searcher) {
    ++g_vendor_handled;
    HandleBroadcastReply(sender, buffer, searcher);
  };
  return handlers;
}

// The host's UDP datagrams dropped because a socket's receive buffer was full.
long ReceiveBufferDrops() {
  std::ifstream snmp("/proc/net/snmp");
  std::string names, values;
  while (std::getline(snmp, names) && std::getline(snmp, values)) {
    if (names.rfind("Udp:", 0) != 0) {
      continue;
    }
    std::istringstream name_fields(names), value_fields(values);
    std::string name, value;
    while (name_fields >> name && value_fields >> value) {
      if (name == "RcvbufErrors") {
        return std::stol(value);
      }
    }
  }
  return -1;
}

double Seconds(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

using Times = std::map<std::string, Clock::duration>;  // by MAC text

Clock::duration Last(const Times& times) {
  Clock::duration latest{};
  for (const auto& [mac, time] : times) {
    latest = std::max(latest, time);
  }
  return latest;
}

Clock::duration Median(const Times& times) {
  std::vector<Clock::duration> sorted;
  for (const auto& [mac, time] : times) {
    sorted.push_back(time);
  }
  std::sort(sorted.begin(), sorted.end());
  return sorted.empty() ? Clock::duration{} : sorted[sorted.size() / 2];
}

struct SearchFigures {
  Times Found;     // when the camera's record was first seen, after the first probe
  Times Detailed;  // when its record first held all ten details
  int Rounds = 0;
  long Threads = -1;
  long Drops = 0;
  std::size_t Online = 0;                     // records marked online once the details were in
  std::ptrdiff_t Descriptors = 0;             // open in the process at that moment
  int Vendor = 0, WsDiscovery = 0, Ssdp = 0;  // replies that reached the handlers
};

// One search as the main window runs it, with the table empty at the start:
// probes at once and then every 2750 ms, until every camera's details are in.
SearchFigures MeasureSearch(CCameraSearcher* searcher,
                            const std::map<std::string, ExpectedCamera>& cameras) {
  SearchFigures figures;
  const long drops_before = ReceiveBufferDrops();
  g_vendor_handled = g_ws_discovery_handled = g_ssdp_handled = 0;
  const Clock::time_point start = Clock::now();
  Clock::time_point next_probe = start;
  while (figures.Detailed.size() < cameras.size() && Clock::now() - start < kGiveUpAfter) {
    if (Clock::now() >= next_probe) {
      SendProbes(searcher);
      ++figures.Rounds;
      next_probe += kProbeInterval;
    }
    {
      CameraTableLock lock(*searcher);
      const Clock::duration now = Clock::now() - start;
      for (const auto& record : searcher->m_cameras) {
        std::string mac(FieldText(record->Info.MacAddress));
        auto camera = cameras.find(mac);
        if (camera == cameras.end()) {
          continue;
        }
        figures.Found.try_emplace(mac, now);
        if (camera->second.HeldBy(record->Info)) {
          figures.Detailed.try_emplace(mac, now);
        }
      }
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // Once all details are in (or the search gave up): every worker still runs.
  figures.Threads = ProcessStatus("Threads");
  figures.Descriptors = std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                      std::filesystem::directory_iterator{});
  {
    CameraTableLock lock(*searcher);
    figures.Online = std::count_if(searcher->m_cameras.begin(), searcher->m_cameras.end(),
                                   [](const auto& record) { return record->Online == 1; });
  }
  figures.Drops = ReceiveBufferDrops() - drops_before;
  figures.Vendor = g_vendor_handled;
  figures.WsDiscovery = g_ws_discovery_handled;
  figures.Ssdp = g_ssdp_handled;
  return figures;
}

bool Report(const char* title, const SearchFigures& figures, std::size_t cameras) {
  const bool complete = figures.Detailed.size() == cameras;
  std::printf("%s\n", title);
  std::printf("  records:       %zu of %zu, %s %.3f s after the first probe (median %.3f s)\n",
              figures.Found.size(), cameras, figures.Found.size() == cameras ? "all" : "the last",
              Seconds(Last(figures.Found)), Seconds(Median(figures.Found)));
  std::printf("  details:       %zu of %zu, %s %.3f s after the first probe (median %.3f s)\n",
              figures.Detailed.size(), cameras, complete ? "all" : "the last",
              Seconds(Last(figures.Detailed)), Seconds(Median(figures.Detailed)));
  std::printf("  probe rounds:  %d\n", figures.Rounds);
  std::printf("  threads:       %ld\n", figures.Threads);
  std::printf("  online:        %zu records; %td descriptors open\n", figures.Online,
              figures.Descriptors);
  std::printf(
      "  replies handled: vendor %d, WS-Discovery %d, SSDP %d; %ld datagrams dropped "
      "for a full receive buffer\n",
      figures.Vendor, figures.WsDiscovery, figures.Ssdp, figures.Drops);
  return complete && Last(figures.Detailed) <= kDetailsTarget;
}

// Before a repeated search: the Search command empties the table; some minutes
// have passed, so the host's neighbour cache has dropped the cameras (with more
// than 128 neighbours the kernel collects stale entries after 60 s), while each
// camera still holds the host's hardware address and answers at once.
void PrepareRepeatedSearch(CCameraSearcher* searcher) {
  {
    CameraTableLock lock(*searcher);
    ClearCameras(lock);
  }
  if (std::system("ip -4 neigh flush all >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "could not flush the neighbour cache\n");
  }
}

bool SetAnswers(const std::map<std::string, ExpectedCamera>& cameras, const std::string& methods) {
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    if (!SetSimCameraOptions(static_cast<int>(i), R"({"answers": )" + methods + "}")) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main() {
  const std::map<std::string, ExpectedCamera> cameras = LabCameras();
  if (cameras.empty()) {
    std::fprintf(stderr, "no simulated cameras: run this through bench/run_discovery_bench.sh\n");
    return 2;
  }
  // As the program does at start: one socket per camera's worker.
  std::printf("open files: soft limit raised to %lu\n", platform::RaiseOpenFileLimit());
  SearchingHost host;
  CCameraSearcher* searcher =
      CreateSearcher({&host, CameraInfoThreadProc, CountingStandardHandlers()});

  bool met = Report("first search, fresh lab", MeasureSearch(searcher, cameras), cameras.size());

  PrepareRepeatedSearch(searcher);
  met = Report("repeated search, host's neighbour cache expired", MeasureSearch(searcher, cameras),
               cameras.size()) &&
        met;

  // Where broadcasts are filtered, WS-Discovery and SSDP alone find the cameras.
  PrepareRepeatedSearch(searcher);
  if (SetAnswers(cameras, R"(["ws_discovery", "ssdp"])")) {
    met = Report("repeated search, host's neighbour cache expired, no vendor replies",
                 MeasureSearch(searcher, cameras), cameras.size()) &&
          met;
  } else {
    std::fprintf(stderr, "the simulator refused the answers option\n");
    met = false;
  }

  DestroySearcher(searcher);
  const long peak_kb = ProcessStatus("VmHWM");
  std::printf("peak resident (VmHWM): %ld kB\n", peak_kb);
  met = met && peak_kb < kResidentTargetKb;
  std::printf("targets (details within %.0f s, under %ld MB resident): %s\n",
              Seconds(kDetailsTarget), kResidentTargetKb / 1024, met ? "met" : "MISSED");
  return met ? 0 : 1;
}
