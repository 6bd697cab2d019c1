#include "files/work_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "platform/host_files.h"
#include "platform/stamp.h"
#include "tests/support/captured_messages.h"
#include "tests/support/temp_dir.h"

using files::CopyStatus;
using testing_support::CapturedMessages;
using testing_support::TempDir;

namespace {

// A host whose disk fails in a chosen way for files created under one name: writes stop
// short after `room` bytes or fail with an error, their close or restamping fails.
class FaultyDisk : public platform::PassThroughHost {
 public:
  FaultyDisk() : FaultyDisk("target.txt") {}
  explicit FaultyDisk(std::string name) : name_(std::move(name)) {}
  int Open(const std::string& path, int flags, mode_t mode) override {
    int fd = PassThroughHost::Open(path, flags, mode);
    bool target = path.size() >= name_.size() &&
                  path.compare(path.size() - name_.size(), name_.size(), name_) == 0;
    if (fd >= 0 && (flags & O_CREAT) && target) faulty_ = fd;
    return fd;
  }
  ssize_t Write(int fd, const void* buffer, size_t count) override {
    if (fd != faulty_) return PassThroughHost::Write(fd, buffer, count);
    if (writeError != 0) return -writeError;
    if (room < 0) return PassThroughHost::Write(fd, buffer, count);
    if (room == 0) return -ENOSPC;
    size_t n = std::min(count, static_cast<size_t>(room));
    room -= static_cast<ssize_t>(n);
    return PassThroughHost::Write(fd, buffer, n);
  }
  int Close(int fd) override {
    int result = PassThroughHost::Close(fd);
    bool fail = failCloses && fd == faulty_;
    if (fd == faulty_) faulty_ = -1;
    return fail ? -EIO : result;
  }
  int SetModificationTime(int fd, time_t when) override {
    if (failStamps && fd == faulty_) return -EPERM;
    return PassThroughHost::SetModificationTime(fd, when);
  }
  ssize_t room = -1;
  int writeError = 0;
  bool failCloses = false;
  bool failStamps = false;

 private:
  std::string name_;
  int faulty_ = -1;
};

}  // namespace

TEST(CopyWorkFile, CopiesContentAndStampButLeavesAnExistingTargetAlone) {
  TempDir dir;
  std::string content(200'000, 'x');
  dir.Write("work.tmp", content);
  dir.SetModificationTime("work.tmp", platform::TimeFromStamp(platform::PackStamp({1999, 12, 31, 23, 59, 58})));
  dir.Write("source.txt", "old");
  EXPECT_EQ(files::CopyWorkFile("work.tmp", "source.txt"), CopyStatus::TargetExists);
  EXPECT_EQ(dir.Read("source.txt"), "old");
  EXPECT_EQ(files::CopyWorkFile("work.tmp", "copy.txt"), CopyStatus::CopyDone);
  EXPECT_EQ(dir.Read("copy.txt"), content);
  EXPECT_EQ(dir.ModificationTime("copy.txt"), dir.ModificationTime("work.tmp"));
  EXPECT_EQ(files::CopyWorkFile("missing.tmp", "x.txt"), CopyStatus::WorkFileLost);
  dir.MakeDirectory("sub");
  EXPECT_EQ(files::CopyWorkFile("work.tmp", "nodir\\x.txt"), CopyStatus::TargetProtected);
}

TEST(CopyWorkFile, ReportsEachDiskFailure) {
  struct Case {
    const char* what;
    void (*fault)(FaultyDisk*);
    CopyStatus status;
    bool targetLeft;
  } cases[] = {
      {"full disk", [](FaultyDisk* d) { d->room = 70'000; }, CopyStatus::DiskFull, false},
      {"write error", [](FaultyDisk* d) { d->writeError = EIO; }, CopyStatus::WriteFailed, true},
      {"failed close", [](FaultyDisk* d) { d->failCloses = true; }, CopyStatus::DiskFull, true},
      {"failed stamp", [](FaultyDisk* d) { d->failStamps = true; }, CopyStatus::StampFailed, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("work.tmp", std::string(200'000, 'y'));
    FaultyDisk disk;
    c.fault(&disk);
    {
      platform::ScopedHost installed(disk);
      EXPECT_EQ(files::CopyWorkFile("work.tmp", "target.txt"), c.status) << c.what;
    }
    EXPECT_EQ(dir.Exists("target.txt"), c.targetLeft) << c.what;
    EXPECT_EQ(dir.Read("work.tmp").size(), 200'000u) << c.what;
  }
}

TEST(ReplaceSourceFromWorkFile, ReplacesTheSourceAndRemovesTheWorkFile) {
  CapturedMessages captured;
  TempDir& dir = captured.dir();
  dir.Write("src.txt", "old");
  dir.Write("work.tmp", "new");
  files::ReplaceSourceFromWorkFile(captured.messages(), "src.txt", "work.tmp");
  EXPECT_EQ(dir.Read("src.txt"), "new");
  EXPECT_FALSE(dir.Exists("work.tmp"));
  EXPECT_EQ(captured.Text(), "");
}

TEST(ReplaceSourceFromWorkFile, AReadOnlySourceCannotBeRewrittenAndStaysAsItWas) {
  CapturedMessages captured;
  TempDir& dir = captured.dir();
  dir.Write("src.txt", "old", 0444);
  dir.Write("work.tmp", "new");
  EXPECT_THROW(files::ReplaceSourceFromWorkFile(captured.messages(), "src.txt", "work.tmp"),
               platform::RunEnded);
  EXPECT_EQ(captured.Text(), "FILE src.txt CANNOT BE REWRITTEN\r\n\a");
  EXPECT_EQ(dir.Read("src.txt"), "old");
  EXPECT_EQ(dir.Read("work.tmp"), "new");
}

TEST(ReplaceSourceFromWorkFile, AFullDiskLeavesTheTranslationInTheWorkFile) {
  CapturedMessages captured;
  TempDir& dir = captured.dir();
  dir.Write("src.txt", "old");
  dir.Write("work.tmp", std::string(100'000, 'n'));
  FaultyDisk disk("src.txt");
  disk.room = 1000;
  platform::ScopedHost installed(disk);
  EXPECT_THROW(files::ReplaceSourceFromWorkFile(captured.messages(), "src.txt", "work.tmp"),
               platform::RunEnded);
  EXPECT_EQ(captured.Text(), "ERROR: DIKS PROBABLY FULL\r\n\a");
  EXPECT_FALSE(dir.Exists("src.txt"));
  EXPECT_EQ(dir.Read("work.tmp").size(), 100'000u);
}
