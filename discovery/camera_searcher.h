#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "discovery/camera_events.h"
#include "discovery/camera_table.h"
#include "discovery/reply_text.h"
#include "discovery/retired_workers.h"
#include "platform/batch_thread.h"
#include "platform/host_network.h"
#include "platform/manual_reset_event.h"
#include "platform/socket.h"

class CCameraSearcher;

// Every datagram is received into a zero-filled buffer of this size, at most one
// byte less than it, so that what was received is always NUL-terminated text.
inline constexpr std::size_t kReceiveBufferSize = 10240;

// The handlers of the three discovery methods, called on the receive threads.
// mac gives the sender's hardware address, sender is its dotted address; text is
// the datagram; buffer is the whole zero-filled receive buffer holding the datagram.
struct DiscoveryHandlers {
  void (*WsDiscovery)(const SenderMacLookup& mac, std::string_view sender,
                      CCameraSearcher* searcher, std::string_view text);
  void (*Ssdp)(const SenderMacLookup& mac, std::string_view text, std::string_view sender,
               CCameraSearcher* searcher);
  void (*Broadcast)(std::string_view sender, std::span<const std::uint8_t> buffer,
                    CCameraSearcher* searcher);
};

// The handlers of the protocols this program speaks.
DiscoveryHandlers StandardDiscoveryHandlers();

// Control record of one receive thread, owned by the searcher.
struct SocketThreadData {
  CCameraSearcher* Searcher = nullptr;
  platform::SocketHandle Socket = platform::kInvalidSocket;
  platform::Ipv4Address InterfaceAddress = 0;
  platform::LocalInterface Link;  // the interface, as it was when the thread started
  std::uint16_t Port = 0;
  platform::ManualResetEvent Started;
  platform::ManualResetEvent Stop;
  platform::ManualResetEvent Stopped;
  std::thread Thread;
};

// What the owner hands to the engine.
struct SearcherConfig {
  CameraTableHost* Host = nullptr;          // the main window
  CameraWorkerProc CameraWorker = nullptr;  // body of each camera's worker
  DiscoveryHandlers Handlers = StandardDiscoveryHandlers();
  // The interfaces to search, by name; empty for every interface that is up.
  std::vector<std::string> InterfaceNames{};
};

// The discovery engine: three UDP sockets with a receive thread each per IPv4
// interface address, the camera table and its lock. Created, probed, brought in
// line with the interfaces and destroyed on the main window's thread.
class CCameraSearcher {
 public:
  using SocketThreads = std::vector<std::unique_ptr<SocketThreadData>>;

  std::vector<std::string> m_interface_names;  // those searched; all when empty
  // The interface addresses the sockets below were built for, and the same
  // addresses alone; element i of each socket array belongs to address i.
  // Written on the main window's thread with m_camera_lock held, so that other
  // threads may read the interfaces under the lock.
  std::vector<platform::LocalInterface> m_local_interfaces;
  std::vector<platform::Ipv4Address> m_local_addrs;
  std::vector<platform::SocketHandle> m_WS_DISCOVERY_socks;
  SocketThreads m_WS_DISCOVERY_threads;
  std::vector<platform::SocketHandle> m_SSDP_socks;
  SocketThreads m_SSDP_threads;
  std::vector<platform::SocketHandle> m_UDP_BROADCAST_SEND_socks;
  SocketThreads m_UDP_BROADCAST_threads;
  std::mutex m_camera_lock;
  std::vector<std::unique_ptr<MySearchResult>> m_cameras;  // guarded by m_camera_lock
  platform::HardwareAddress m_local_mac{};

  // Guarded by m_camera_lock, and started afresh by ClearCameras:
  // new cameras added per sender address in this search (one entry per sender
  // that added one, so never more entries than the table has records);
  std::unordered_map<std::string, int> m_new_cameras_by_sender;
  // whether the full table was reported in this search;
  bool m_table_full_reported = false;
  // the whole records in the loaded cache file, which a save keeps (see SaveCameraCache);
  std::size_t m_cache_file_records = 0;
  // what the workers of the records in the table watch to end their socket
  // waits when all of them are stopped together (made with the first record).
  std::shared_ptr<platform::WakeSignal> m_stop_all;

  CameraTableHost* m_host = nullptr;
  CameraWorkerProc m_camera_worker = nullptr;
  DiscoveryHandlers m_handlers{};

  // Starts the workers of cameras that a search finds or the cache holds.
  platform::BatchThread<CameraThreadData*> m_worker_launcher{LaunchCameraThreads};
  // Last, so that it is destroyed first: its workers may still take the lock,
  // and some may yet wait for the launcher.
  RetiredWorkers m_retired_workers;
};

inline constexpr std::uint16_t kWsDiscoveryPort = 3702;
inline constexpr std::uint16_t kSsdpPort = 1900;
inline constexpr std::uint16_t kVendorBroadcastPort = 8992;

// Finds the interface addresses, opens the sockets and starts the receive
// threads. Never fails as a whole: an interface whose socket cannot be set up
// has fewer receive threads.
CCameraSearcher* CreateSearcher(const SearcherConfig& config);

// Called as each search starts: when the set of IPv4 interface addresses that
// are up has changed since the sockets were built, stops the receive threads
// (a datagram being handled is handled to the end first), closes the sockets
// and builds both afresh for the interfaces of now. The camera table and its
// workers are left alone. Returns whether it rebuilt; a null searcher does nothing.
// On the main window's thread, which alone sends on the sockets, and never with
// m_camera_lock held: a receive thread to be stopped may be waiting for it.
bool RefreshInterfaces(CCameraSearcher* searcher);

// Stops every receive thread and camera worker, frees the searcher and sets the
// reference to null. A null reference does nothing.
void DestroySearcher(CCameraSearcher*& searcher);

// Sends one WS-Discovery probe, one M-SEARCH and one vendor search request on
// every interface. A null searcher does nothing.
void SendProbes(CCameraSearcher* searcher);

// Whether ip (dotted text) lies outside the subnet of every interface the searcher
// searches: a camera there cannot be reached until it is readdressed, unless a
// router leads to it. False for text that is not an address, and while the
// searcher knows no interface at all.
bool IsOutsideLocalSubnets(CameraTableLock& lock, std::string_view ip);

// The interfaces that are up, not loopback and named in names (all of them
// when names is empty), one entry per IPv4 address, in the kernel's order.
std::vector<platform::LocalInterface> SearchedInterfaces(const std::vector<std::string>& names);

// A searcher with its camera table alone: no interfaces, sockets or receive
// threads, for reading a cache file without searching. DestroySearcher ends it.
CCameraSearcher* CreateTableOnlySearcher(const SearcherConfig& config);
