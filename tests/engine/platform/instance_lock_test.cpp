/*
 * Tests the lock file that lets one process at a time use the progress data. try_acquire reports
 * Acquired, Busy or Failed, and the tests drive it against a free file, a held one, a missing
 * directory and things that merely sit under the lock's name. The last test forks a child and
 * kills it, to show that a lock does not outlive its holder.
 */
#include "engine/platform/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/engine/store/scratch_dir.h"

namespace {

using Status = eng::InstanceLock::Status;

TEST(InstanceLock, OneHolderAtATime) {
  test::ScratchDir dir;
  const auto file = dir / "progress.lock";
  auto first = eng::InstanceLock::try_acquire(file);
  ASSERT_EQ(first.status(), Status::Acquired) << first.error();
  EXPECT_TRUE(first.held());

  // Another open of the file is another holder, even in the same process.
  auto second = eng::InstanceLock::try_acquire(file);
  EXPECT_EQ(second.status(), Status::Busy);
  EXPECT_FALSE(second.held());
  // The refusal names the holder's pid, which here is this very process.
  EXPECT_EQ(second.error(), "held by process " + std::to_string(getpid()));

  // Moving keeps the lock; only release drops it.
  eng::InstanceLock moved = std::move(first);
  EXPECT_FALSE(first.held());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_TRUE(moved.held());
  EXPECT_EQ(eng::InstanceLock::try_acquire(file).status(), Status::Busy);
  moved.release();
  EXPECT_FALSE(moved.held());
  EXPECT_EQ(eng::InstanceLock::try_acquire(file).status(), Status::Acquired);
  EXPECT_TRUE(std::filesystem::exists(file)) << "the file stays for the next start";
}

TEST(InstanceLock, MissingDirectoryFails) {
  test::ScratchDir dir;
  // Failed is kept apart from Busy: nobody holds this lock, it just cannot be created. The error
  // has to mention the path.
  auto lock = eng::InstanceLock::try_acquire(dir / "nowhere" / "progress.lock");
  EXPECT_EQ(lock.status(), Status::Failed);
  EXPECT_FALSE(lock.held());
  EXPECT_NE(lock.error().find("nowhere"), std::string::npos) << lock.error();
}

TEST(InstanceLock, NeverEmptiesAFileThatIsNotItsOwn) {
  test::ScratchDir dir;
  const auto lock_file = dir / "progress.lock";
  const auto victim = dir / "notes.txt";
  struct Case {
    const char* name;
    std::function<void()> make;
    Status status;
  };
  const Case cases[] = {
      {"a symbolic link to another file", [&] { std::filesystem::create_symlink(victim, lock_file); },
       Status::Failed},
      {"a dangling symbolic link", [&] { std::filesystem::create_symlink(dir / "gone", lock_file); },
       Status::Failed},
      {"a hard link to another file", [&] { std::filesystem::create_hard_link(victim, lock_file); },
       Status::Acquired},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(lock_file.c_str(), 0600), 0); }, Status::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_bytes(victim, "the player's own text\n");
    // remove deletes a link itself and not its target, so victim survives from one case to the
    // next.
    std::filesystem::remove(lock_file);
    c.make();
    auto lock = eng::InstanceLock::try_acquire(lock_file);
    EXPECT_EQ(lock.status(), c.status) << lock.error();
    // The hard link case is Acquired and yet the text is unchanged, so the lock is taken there
    // without writing the pid into the file.
    EXPECT_EQ(test::read_bytes(victim), "the player's own text\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "gone")) << "nothing created through the link";
  }
  // A file of our own with an old pid in it is rewritten with ours.
  std::filesystem::remove(lock_file);
  // This text is longer than a Linux pid, so the exact comparison below would also catch old
  // digits left behind the new ones.
  test::write_bytes(lock_file, "99999999\n");
  auto lock = eng::InstanceLock::try_acquire(lock_file);
  ASSERT_EQ(lock.status(), Status::Acquired);
  EXPECT_EQ(test::read_bytes(lock_file), std::to_string(getpid()) + "\n");
}

TEST(InstanceLock, KernelDropsTheLockOfAKilledProcess) {
  test::ScratchDir dir;
  const auto file = dir / "progress.lock";
  // The child reports through this pipe once it has tried the lock, so the parent does not race
  // it.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    auto lock = eng::InstanceLock::try_acquire(file);
    const char ok = lock.held() ? 'y' : 'n';
    // _exit ends the child without running the destructors and exit handlers it inherited from the
    // test process.
    if (write(ready[1], &ok, 1) != 1) _exit(3);
    pause();  // holds the lock until killed
    _exit(0);
  }
  // With the parent's copy of the write end closed, a child that dies early makes read return 0
  // instead of blocking forever.
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 'y');

  auto refused = eng::InstanceLock::try_acquire(file);
  EXPECT_EQ(refused.status(), Status::Busy);
  EXPECT_EQ(refused.error(), "held by process " + std::to_string(child));

  kill(child, SIGKILL);
  int status = 0;
  // kill only sends the signal. Waiting makes sure the child is gone before the lock is tried
  // again.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(eng::InstanceLock::try_acquire(file).status(), Status::Acquired);
}

}  // namespace
