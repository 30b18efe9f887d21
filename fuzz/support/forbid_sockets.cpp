// Linked into every fuzz target as an object file, so that this definition
// replaces the C library's for the whole program: the code under test is fed
// outside bytes and must never reach the network, so opening a socket of any
// kind ends the run as a crash.
#include <cstdio>
#include <cstdlib>

extern "C" int socket(int domain, int type, int protocol) {
  std::fprintf(stderr, "a fuzz target opened a socket (domain %d, type %d, protocol %d)\n", domain,
               type, protocol);
  std::abort();
}
