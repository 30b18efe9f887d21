#include <cstdio>

// The main window is not built yet; until it is, the program opens no socket.
int main() {
  std::puts("Velarion v1.1.4: the main window comes in a later version.");
  return 0;
}
