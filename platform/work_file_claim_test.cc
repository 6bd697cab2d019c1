/*
 * Checks claims on real files in a temporary directory, with real locks, modes and links. The
 * first test stays in one process and goes through new files, a leftover one and entries that must
 * be refused. The second forks a child that holds the file while the parent asks for it.
 * LockIsFree probes the lock from outside the claim.
 */
#include "platform/work_file_claim.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/dos_file.h"
#include "platform/host_names.h"
#include "tests/support/temp_dir.h"

using platform::DosFile;
using testing_support::TempDir;

namespace {

// True when another open file description could take the file's lock now.
bool LockIsFree(const std::string& path) {
  // flock ties a lock to the open file description, so this second open conflicts with the claim
  // even within one process.
  int fd = open(path.c_str(), O_RDONLY);
  bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  // Closing also drops the lock if the probe got it.
  close(fd);
  return free;
}

}  // namespace

TEST(ClaimWorkFile, CreatesAPrivateLockedFileAndRefusesWhatIsNoPlainFile) {
  TempDir dir;
  // Mask 0277 would cut a requested 0600 down to 0400, so the mode must come out as 0600 whatever
  // the mask.
  for (mode_t mask : {0000, 0277}) {
    platform::ForgetHostNames();
    const mode_t previous = umask(mask);
    const platform::WorkFileClaim claim = platform::ClaimWorkFile("work.tmp", [] { FAIL(); });
    // The mask belongs to the whole process; it is put back before an ASSERT can leave the test.
    umask(previous);
    EXPECT_EQ(claim.error, 0);
    EXPECT_FALSE(claim.leftBehind);
    struct stat info;
    ASSERT_EQ(stat(dir.HostPath("work.tmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "umask " << mask;
    EXPECT_FALSE(LockIsFree(dir.HostPath("work.tmp")));
    // Deleting it ends the claim.
    EXPECT_EQ(platform::DeleteFile("work.tmp"), 0);
    EXPECT_FALSE(dir.Exists("work.tmp"));
  }

  dir.Write("old.tmp", "left by a run that has ended");
  EXPECT_TRUE(platform::ClaimWorkFile("old.tmp", [] { FAIL(); }).leftBehind);
  EXPECT_EQ(dir.Read("old.tmp"), "left by a run that has ended");

  dir.Write("victim.cfg", "secret");
  ASSERT_EQ(symlink(dir.HostPath("victim.cfg").c_str(), dir.HostPath("link.tmp").c_str()), 0);
  ASSERT_EQ(symlink("nowhere/x", dir.HostPath("dangling.tmp").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.HostPath("fifo.tmp").c_str(), 0600), 0);
  dir.MakeDirectory("dir.tmp");
  EXPECT_EQ(platform::ClaimWorkFile("link.tmp", [] {}).error, 12);
  EXPECT_EQ(platform::ClaimWorkFile("dangling.tmp", [] {}).error, 12);
  EXPECT_EQ(platform::ClaimWorkFile("fifo.tmp", [] {}).error, 12);
  EXPECT_EQ(platform::ClaimWorkFile("dir.tmp", [] {}).error, 5);
  EXPECT_EQ(dir.Read("victim.cfg"), "secret");
  EXPECT_FALSE(dir.Exists("nowhere"));
}

TEST(ClaimWorkFile, WaitsForTheRunThatHoldsItAndThenCreatesItsOwn) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    // Another run: it claims the work file, writes it, and deletes it a moment later.
    platform::WorkFileClaim claim = platform::ClaimWorkFile("work.tmp", [] {});
    DosFile file;
    size_t written = 0;
    bool ok = claim.error == 0 && platform::CreateForWriting("work.tmp", &file) == 0 &&
              platform::WriteBlock(file, "theirs", 6, &written) == 0;
    platform::CloseFile(file);
    [[maybe_unused]] ssize_t n = write(ready[1], "x", 1);
    usleep(300'000);
    // _exit ends the child here, so it neither returns into the test runner nor destroys its copy
    // of dir.
    _exit(ok && platform::DeleteFile("work.tmp") == 0 ? 0 : 1);
  }
  char byte;
  // Blocks until the child is through with claiming and writing, so the claim below meets a held
  // lock.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  int waited = 0;
  const platform::WorkFileClaim claim = platform::ClaimWorkFile("work.tmp", [&] { ++waited; });
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(waited, 1);
  EXPECT_EQ(claim.error, 0);
  EXPECT_FALSE(claim.leftBehind) << "the other run's file was deleted, not left";
  EXPECT_EQ(dir.Read("work.tmp"), "");
  EXPECT_FALSE(LockIsFree(dir.HostPath("work.tmp")));
  close(ready[0]);
  close(ready[1]);
}
