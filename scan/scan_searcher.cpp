/*
 * Builds the discovery engine for one scan run and copies its camera table out for printing. The
 * constructor checks the named interfaces against the interfaces that are up, creates the
 * searcher, and then checks that every interface got its three discovery receive threads. Any
 * failure writes one line on standard error. CopyCameraTable takes a snapshot of the table under
 * its lock, and ExportedOf turns that snapshot into the rows the CSV and JSON writers take.
 */
#include "scan/scan_searcher.h"

#include <algorithm>
#include <cstdio>

#include "discovery/camera_searcher.h"
#include "discovery/camera_status_word.h"
#include "platform/host_network.h"

namespace {

// Whether every interface named is up with an IPv4 address, and some interface
// is; otherwise one line on standard error.
bool InterfacesUsable(const std::vector<std::string>& names) {
  // Each name must match the Name of a listed interface. The first name with no match ends the
  // check.
  std::vector<platform::LocalInterface> links = platform::LocalInterfaces();
  for (const std::string& name : names) {
    if (std::none_of(links.begin(), links.end(),
                     [&](const platform::LocalInterface& link) { return link.Name == name; })) {
      std::fprintf(stderr, "%s: no usable interface %s: it is not up or has no IPv4 address\n",
                   kProgramName, name.c_str());
      return false;
    }
  }
  // This is reached with an empty list only when no name was given, because a named interface that
  // was found proves the list is not empty.
  if (links.empty()) {
    std::fprintf(stderr, "%s: no usable interface: none is up with an IPv4 address\n",
                 kProgramName);
    return false;
  }
  return true;
}

// Each interface has three discovery sockets, each with its receive thread.
bool AllSocketsOpen(const CCameraSearcher& searcher) {
  std::size_t interfaces = searcher.m_local_addrs.size();
  // Zero interfaces counts as failure. Each protocol needs exactly one thread per local address.
  return interfaces > 0 && searcher.m_WS_DISCOVERY_threads.size() == interfaces &&
         searcher.m_SSDP_threads.size() == interfaces &&
         searcher.m_UDP_BROADCAST_threads.size() == interfaces;
}

}  // namespace

ScanSearcher::ScanSearcher(CameraTableHost& host, CameraWorkerProc worker,
                           const std::vector<std::string>& interfaces) {
  if (!InterfacesUsable(interfaces)) {
    return;
  }
  m_searcher = CreateSearcher({&host, worker, StandardDiscoveryHandlers(), interfaces});
  if (!AllSocketsOpen(*m_searcher)) {
    std::fprintf(stderr, "%s: cannot open the discovery sockets (UDP ports 3702, 1900, 8992)\n",
                 kProgramName);
    DestroySearcher(m_searcher);
  }
}

ScanSearcher::~ScanSearcher() {
  // This also runs when the constructor returned early, with m_searcher still at its nullptr
  // initializer.
  DestroySearcher(m_searcher);
}

// This dereferences m_searcher, so it needs a searcher that opened (Get() not null).
std::string ScanSearcher::InterfaceNames() const {
  std::vector<std::string> names;
  for (platform::Ipv4Address address : m_searcher->m_local_addrs) {
    std::string name = platform::FindLocalInterface(address).Name;
    // Several addresses can belong to one interface. Repeats are dropped and first-seen order is
    // kept: addresses on eth0, eth0, wlan0 give "eth0, wlan0".
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  }
  std::string joined;
  for (const std::string& name : names) {
    joined += (joined.empty() ? "" : ", ") + name;
  }
  return joined;
}

std::vector<TableCamera> CopyCameraTable(CCameraSearcher* searcher) {
  std::vector<TableCamera> cameras;
  // The lock is held for the whole copy, so the Ids, details and state words all come from one
  // table state. CameraStateWord takes the lock as its proof.
  CameraTableLock lock(*searcher);
  for (const auto& record : searcher->m_cameras) {
    cameras.push_back({record->Id, record->Info, CameraStateWord(lock, *record)});
  }
  return cameras;
}

std::vector<ExportedCamera> ExportedOf(const std::vector<TableCamera>& cameras) {
  std::vector<ExportedCamera> exported;
  for (const TableCamera& camera : cameras) {
    exported.push_back({camera.Info, camera.State, ""});
  }
  return exported;
}
