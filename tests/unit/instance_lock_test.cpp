/*
 * Checks a named single-instance lock across processes. A child holds one name while the test sees
 * that name refused and another name granted. Once the child is killed, the name is free without
 * any release. A second test points XDG_RUNTIME_DIR at a missing folder and expects the lock file
 * error as the problem.
 */
#include "platform/instance_lock.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

using Attempt = platform::InstanceLock::Attempt;

// A child process that takes the lock, reports through a pipe and waits to be killed.
pid_t StartHolder(const std::string& name) {
  // The pipe makes the parent wait until the child has tried the lock, and carries whether it got
  // it.
  int ready[2];
  if (pipe(ready) != 0) {
    return -1;
  }
  pid_t child = fork();
  if (child == 0) {
    platform::InstanceLock lock;
    char taken = lock.TryAcquire(name) == platform::InstanceLock::Attempt::Acquired ? 'y' : 'n';
    (void)!write(ready[1], &taken, 1);
    pause();
    _exit(0);
  }
  char taken = 'n';
  (void)!read(ready[0], &taken, 1);
  close(ready[0]);
  close(ready[1]);
  // -1 means the pipe failed or the child did not get the lock.
  return taken == 'y' ? child : -1;
}

TEST(InstanceLock, OneHolderAtATimeAndADeadHoldersLockIsFree) {
  TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);

  pid_t holder = StartHolder("Velarion-test");
  ASSERT_GT(holder, 0);
  platform::InstanceLock second;
  EXPECT_EQ(second.TryAcquire("Velarion-test"), Attempt::HeldByAnother);
  EXPECT_EQ(second.TryAcquire("Velarion-other-display"), Attempt::Acquired);

  // The holder dies without releasing anything: the lock is free again.
  kill(holder, SIGKILL);
  // Reaping the child ensures it is gone before the name is tried again.
  waitpid(holder, nullptr, 0);
  platform::InstanceLock third;
  EXPECT_EQ(third.TryAcquire("Velarion-test"), Attempt::Acquired);
  third.Release();
  EXPECT_EQ(second.TryAcquire("Velarion-test"), Attempt::Acquired);
}

TEST(InstanceLock, AFolderWhereNoLockFileCanBeMadeIsReportedAsSuch) {
  TempDir runtime;
  const std::string missing = (runtime.Path() / "gone").string();
  setenv("XDG_RUNTIME_DIR", missing.c_str(), 1);
  platform::InstanceLock lock;
  EXPECT_EQ(lock.TryAcquire("Velarion-test"), Attempt::Unavailable);
  EXPECT_EQ(lock.Problem(), missing + "/Velarion-test.lock: No such file or directory");
}

}  // namespace
