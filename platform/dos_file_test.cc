#include "platform/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_files.h"
#include "platform/host_names.h"
#include "platform/stamp.h"
#include "tests/support/temp_dir.h"

using platform::DosFile;
using testing_support::TempDir;

TEST(OpenForReading, MapsHostFailuresToDosNumbers) {
  TempDir dir;
  dir.Write("a.txt", "abc");
  dir.MakeDirectory("sub");
  dir.Write("plain", "x");
  DosFile file;
  struct Case {
    std::string name;
    int result;
  } cases[] = {
      {"a.txt", 0},
      {"A.TXT", 0},
      {"missing.txt", 2},
      {"nodir\\a.txt", 3},
      {"plain\\a.txt", 3},  // a file on the way is no directory
      {"sub", 5},           // a directory is refused, though the host would open it
      {"d:\\a.txt", 3},
      {"nul", 0},
      {"clock$", 2},  // a device the host lacks is missing
  };
  for (const Case& c : cases) EXPECT_EQ(platform::OpenForReading(c.name, &file), c.result) << c.name;
}

TEST(ReadOnlyFiles, AreReadableButNeverTruncatedOrDeletedEvenAsRoot) {
  TempDir dir;
  dir.Write("ro.txt", "keep", 0444);
  DosFile file;
  EXPECT_EQ(platform::OpenForReading("ro.txt", &file), 0);
  EXPECT_EQ(platform::CloseFile(file), 0);
  EXPECT_EQ(platform::CreateForWriting("ro.txt", &file), 5);
  EXPECT_EQ(platform::DeleteFile("ro.txt"), 5);
  EXPECT_EQ(dir.Read("ro.txt"), "keep");
}

TEST(CreateForWriting, CreatesWithTheLowerCaseNameAndRefusesDirectories) {
  TempDir dir;
  dir.MakeDirectory("sub");
  DosFile file;
  ASSERT_EQ(platform::CreateForWriting(dir.DosPrefix() + "new.txt", &file), 0);
  size_t written = 0;
  EXPECT_EQ(platform::WriteBlock(file, "hello", 5, &written), 0);
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(platform::CloseFile(file), 0);
  EXPECT_EQ(dir.Read("new.txt"), "hello");
  EXPECT_EQ(platform::CreateForWriting("sub", &file), 5);
  EXPECT_EQ(platform::CreateForWriting("nodir\\x.txt", &file), 3);
}

TEST(DeleteFile, NeverRemovesADeviceByItsDosOrItsHostName) {
  EXPECT_EQ(platform::DeleteFile("nul"), 5);
  EXPECT_EQ(platform::DeleteFile("NUL"), 5);
  EXPECT_EQ(platform::DeleteFile("c:\\dev\\null"), 5);
  struct stat info;
  EXPECT_EQ(stat("/dev/null", &info), 0);
}

namespace {
// A disk that fills up at the third write.
class FullAtThirdWrite : public platform::PassThroughHost {
 public:
  ssize_t Write(int fd, const void* buffer, size_t count) override {
    if (++writes >= 3) return -ENOSPC;
    return PassThroughHost::Write(fd, buffer, count);
  }
  int writes = 0;
};
}  // namespace

TEST(WriteBlock, AFullDiskStopsTheWriteShort) {
  TempDir dir;
  FullAtThirdWrite disk;
  platform::ScopedHost installed(disk);
  DosFile file;
  ASSERT_EQ(platform::CreateForWriting("out.bin", &file), 0);
  size_t written = 0;
  EXPECT_EQ(platform::WriteBlock(file, "ab", 2, &written), 0);
  EXPECT_EQ(platform::WriteBlock(file, "cd", 2, &written), 0);
  EXPECT_EQ(platform::WriteBlock(file, "ef", 2, &written), 0);
  EXPECT_EQ(written, 0u);
}

TEST(Stamps, SetAndGetThroughAnOpenFile) {
  TempDir dir;
  dir.Write("a.txt", "abc");
  DosFile file;
  ASSERT_EQ(platform::OpenForReading("a.txt", &file), 0);
  uint32_t stamp = platform::PackStamp({1999, 12, 31, 23, 59, 58});
  EXPECT_EQ(platform::SetStamp(file, stamp), 0);
  uint32_t read = 0;
  EXPECT_EQ(platform::GetStamp(file, &read), 0);
  EXPECT_EQ(read, stamp);
  int64_t size = -1;
  EXPECT_EQ(platform::FileSize(file, &size), 0);
  EXPECT_EQ(size, 3);
}

TEST(SameHostFile, SeesLinksAsOneFile) {
  TempDir dir;
  dir.Write("a.txt", "abc");
  dir.Write("b.txt", "abc");
  ASSERT_EQ(symlink(dir.HostPath("a.txt").c_str(), dir.HostPath("link.txt").c_str()), 0);
  ASSERT_EQ(link(dir.HostPath("a.txt").c_str(), dir.HostPath("hard.txt").c_str()), 0);
  EXPECT_TRUE(platform::SameHostFile("a.txt", "link.txt"));
  EXPECT_TRUE(platform::SameHostFile("A.TXT", "hard.txt"));
  EXPECT_FALSE(platform::SameHostFile("a.txt", "b.txt"));
  EXPECT_FALSE(platform::SameHostFile("a.txt", "missing.txt"));
  EXPECT_FALSE(platform::SameHostFile("nul", "nul"));
}

TEST(OpenForReading, AFileNeverTakesTheNumberOfAClosedStandardHandle) {
  TempDir dir;
  dir.Write("a.txt", "abc");
  // Standard input closed, as by "<&-": the lowest free descriptor is 0.
  int savedInput = dup(0);
  ASSERT_GE(savedInput, 0);
  close(0);
  DosFile read, written;
  int opened = platform::OpenForReading("a.txt", &read);
  int created = platform::CreateForWriting("b.txt", &written);
  dup2(savedInput, 0);
  close(savedInput);
  ASSERT_EQ(opened, 0);
  ASSERT_EQ(created, 0);
  EXPECT_GT(read.fd(), 2);
  EXPECT_GT(written.fd(), 2);
}

namespace {
// A disk that takes at most seven bytes a write, and fills up after a given count.
class SevenAtATime : public platform::PassThroughHost {
 public:
  explicit SevenAtATime(size_t room) : room_(room) {}
  ssize_t Write(int fd, const void* buffer, size_t count) override {
    if (room_ == 0) return -ENOSPC;
    count = std::min({count, size_t{7}, room_});
    room_ -= count;
    return PassThroughHost::Write(fd, buffer, count);
  }

 private:
  size_t room_;
};

// Pieces of one to five bytes, more than one gathered write takes, and some empty.
std::vector<std::string> ManyPieces(std::string* joined) {
  std::vector<std::string> pieces;
  for (int i = 0; i < 3000; ++i) {
    pieces.push_back(std::string(static_cast<size_t>(i % 6), static_cast<char>('a' + i % 26)));
    *joined += pieces.back();
  }
  return pieces;
}

// The exit code of writing the pieces to out.bin, with the host given (or the real one).
int WriteGathered(const std::vector<std::string>& pieces, platform::HostFiles* host) {
  DosFile file;
  EXPECT_EQ(platform::CreateForWriting("out.bin", &file), 0);
  std::vector<std::string_view> views(pieces.begin(), pieces.end());
  std::optional<platform::ScopedHost> installed;
  if (host) installed.emplace(*host);
  try {
    platform::xWriteAllGathered(file, views);
  } catch (const platform::RunEnded& end) {
    return end.exitCode;
  }
  return 0;
}
}  // namespace

TEST(xWriteAllGathered, WritesEveryPieceInOrderThroughShortWrites) {
  TempDir dir;
  std::string joined;
  const std::vector<std::string> pieces = ManyPieces(&joined);
  EXPECT_EQ(WriteGathered(pieces, nullptr), 0);
  EXPECT_EQ(dir.Read("out.bin"), joined);
  SevenAtATime slow(SIZE_MAX);
  EXPECT_EQ(WriteGathered(pieces, &slow), 0);
  EXPECT_EQ(dir.Read("out.bin"), joined);
}

TEST(xWriteAllGathered, AFullDiskIsTheRunTimeError101) {
  TempDir dir;
  std::string joined;
  const std::vector<std::string> pieces = ManyPieces(&joined);
  SevenAtATime full(1000);
  EXPECT_EQ(WriteGathered(pieces, &full), 101);
  EXPECT_EQ(dir.Read("out.bin"), joined.substr(0, 1000));
}

TEST(OpenForReading, AFifoOrADeviceNodeByItsPathIsNoFileAndNothingWaits) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.HostPath("fifo").c_str(), 0644), 0);
  DosFile file;
  EXPECT_EQ(platform::OpenForReading("fifo", &file), 12);
  EXPECT_EQ(platform::CreateForWriting("fifo", &file), 12);
  EXPECT_EQ(platform::OpenForReading("\\dev\\zero", &file), 12);
  EXPECT_EQ(platform::CreateForWriting("\\dev\\null", &file), 12);
  EXPECT_EQ(platform::OpenForReading("nul", &file), 0);
}

TEST(CreateForWriting, NeverTruncatesAFileTheRunReadsNorWritesThroughADanglingLink) {
  TempDir dir;
  dir.Write("source.txt", "keep");
  DosFile source;
  ASSERT_EQ(platform::OpenForReading("source.txt", &source), 0);
  DosFile destination;
  const std::string byDescriptor = "\\proc\\self\\fd\\" + std::to_string(source.fd());
  EXPECT_EQ(platform::CreateForWriting(byDescriptor, &destination), 12);
  EXPECT_EQ(platform::CreateForWriting("SOURCE.TXT", &destination), 12);
  EXPECT_EQ(dir.Read("source.txt"), "keep");
  ASSERT_EQ(platform::CloseFile(source), 0);
  ASSERT_EQ(platform::CreateForWriting("source.txt", &destination), 0);  // no longer read
  EXPECT_EQ(dir.Read("source.txt"), "");

  dir.MakeDirectory("elsewhere");
  ASSERT_EQ(symlink("elsewhere/victim.txt", dir.HostPath("d.txt").c_str()), 0);
  EXPECT_EQ(platform::CreateForWriting("d.txt", &destination), 12);
  EXPECT_FALSE(dir.Exists("elsewhere/victim.txt"));
}

TEST(CreateForWriting, ANewFileTakesTheAttributesToKeepBeforeItsFirstByte) {
  TempDir dir;
  platform::FileAttributes keep;
  keep.mode = 0640;
  keep.owner = geteuid();
  keep.group = getegid();
  DosFile file;
  const mode_t previous = umask(0);
  ASSERT_EQ(platform::CreateForWriting("kept.txt", &file, &keep), 0);
  umask(previous);
  struct stat info;
  ASSERT_EQ(fstat(file.fd(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_size, 0);
}

namespace {

// True when another open file description could take the file's lock now.
bool LockIsFree(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

}  // namespace

TEST(ClaimWorkFile, CreatesAPrivateLockedFileAndRefusesWhatIsNoPlainFile) {
  TempDir dir;
  for (mode_t mask : {0000, 0277}) {
    platform::ForgetHostNames();
    const mode_t previous = umask(mask);
    const platform::WorkFileClaim claim = platform::ClaimWorkFile("work.tmp", [] { FAIL(); });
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
    _exit(ok && platform::DeleteFile("work.tmp") == 0 ? 0 : 1);
  }
  char byte;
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
