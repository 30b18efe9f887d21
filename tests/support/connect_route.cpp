#include "tests/support/connect_route.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace {

struct ActiveRoute {
  std::uint16_t Port = 0;
  ConnectRoute::Route Route;
  int Attempts = 0;
};

std::mutex g_mutex;
ActiveRoute* g_active = nullptr;  // guarded by g_mutex

using ConnectFunction = int (*)(int, const sockaddr*, socklen_t);

ConnectFunction SystemConnect() {
  // The next definition of connect after this one is looked up once and kept for every later call.
  static const auto system_connect =
      reinterpret_cast<ConnectFunction>(::dlsym(RTLD_NEXT, "connect"));
  return system_connect;
}

}  // namespace

ConnectRoute::ConnectRoute(std::uint16_t port, Route route) {
  std::lock_guard lock(g_mutex);
  // A second live route throws instead of replacing the first.
  if (g_active != nullptr) {
    throw std::logic_error("one connection route at a time");
  }
  g_active = new ActiveRoute{port, std::move(route), 0};
}

ConnectRoute::~ConnectRoute() {
  std::lock_guard lock(g_mutex);
  delete g_active;
  g_active = nullptr;
}

int ConnectRoute::Attempts() const {
  std::lock_guard lock(g_mutex);
  // g_active is set for this object's whole life, because the constructor throws rather than
  // finish without setting it.
  return g_active->Attempts;
}

extern "C" int connect(int socket, const sockaddr* address, socklen_t length) {
  sockaddr_in routed{};
  // Only AF_INET addresses at least as long as sockaddr_in are copied and examined. Anything else
  // is passed on as given.
  if (address != nullptr && address->sa_family == AF_INET && length >= sizeof routed) {
    std::memcpy(&routed, address, sizeof routed);
    std::lock_guard lock(g_mutex);
    if (g_active != nullptr && routed.sin_addr.s_addr == htonl(INADDR_LOOPBACK) &&
        ntohs(routed.sin_port) == g_active->Port) {
      // The count is raised before the route is called, so the first attempt is 1. The route runs
      // with g_mutex held, so it must not call Attempts or connect to a loopback address itself,
      // since either would lock g_mutex again.
      routed.sin_port = htons(g_active->Route(++g_active->Attempts));
      // Only the local copy is redirected; the caller's address is left untouched.
      address = reinterpret_cast<const sockaddr*>(&routed);
      length = sizeof routed;
    }
  }
  return SystemConnect()(socket, address, length);
}
