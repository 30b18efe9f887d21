#include "platform/instance_lock.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

// A child process that takes the lock, reports through a pipe and waits to be killed.
pid_t StartHolder(const std::string& name) {
  int ready[2];
  if (pipe(ready) != 0) {
    return -1;
  }
  pid_t child = fork();
  if (child == 0) {
    platform::InstanceLock lock;
    char taken = lock.TryAcquire(name) ? 'y' : 'n';
    (void)!write(ready[1], &taken, 1);
    pause();
    _exit(0);
  }
  char taken = 'n';
  (void)!read(ready[0], &taken, 1);
  close(ready[0]);
  close(ready[1]);
  return taken == 'y' ? child : -1;
}

TEST(InstanceLock, OneHolderAtATimeAndADeadHoldersLockIsFree) {
  TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);

  pid_t holder = StartHolder("Velarion-test");
  ASSERT_GT(holder, 0);
  platform::InstanceLock second;
  EXPECT_FALSE(second.TryAcquire("Velarion-test"));
  EXPECT_TRUE(second.TryAcquire("Velarion-other-display"));

  // The holder dies without releasing anything: the lock is free again.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  platform::InstanceLock third;
  EXPECT_TRUE(third.TryAcquire("Velarion-test"));
  third.Release();
  EXPECT_TRUE(second.TryAcquire("Velarion-test"));
}

}  // namespace
