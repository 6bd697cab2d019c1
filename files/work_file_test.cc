/*
 * Tests the copy of the work file and the in-place replacement, using files in a temporary
 * directory and a disk that can be made to fail. After a disk failure or a refused replacement the
 * work file must still hold the whole translation.
 */
#include "files/work_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/host_files.h"
#include "platform/stamp.h"
#include "tests/support/captured_messages.h"
#include "tests/support/faulty_disk.h"
#include "tests/support/temp_dir.h"

using files::CopyStatus;
using testing_support::CapturedMessages;
using testing_support::TempDir;

namespace {

// Faults the target of the copies below.
class FaultyDisk : public testing_support::FaultyDisk {
 public:
  FaultyDisk() : testing_support::FaultyDisk("target.txt") {}
  // Lets a test fault another target, such as the source being replaced.
  explicit FaultyDisk(std::string name) : testing_support::FaultyDisk(std::move(name)) {}
};

}  // namespace

TEST(CopyWorkFile, CopiesContentAndStampButLeavesAnExistingTargetAlone) {
  TempDir dir;
  // Three full blocks of 65,535 bytes hold 196,605, so the copy needs a fourth, short block of
  // 3,395.
  std::string content(200'000, 'x');
  dir.Write("work.tmp", content);
  // DOS stamps count seconds in twos, so an even 58 survives packing unchanged.
  dir.SetModificationTime("work.tmp", platform::TimeFromStamp(platform::PackStamp({1999, 12, 31, 23, 59, 58})));
  dir.Write("source.txt", "old");
  EXPECT_EQ(files::CopyWorkFile("work.tmp", "source.txt"), CopyStatus::TargetExists);
  EXPECT_EQ(dir.Read("source.txt"), "old");
  EXPECT_EQ(files::CopyWorkFile("work.tmp", "copy.txt"), CopyStatus::CopyDone);
  EXPECT_EQ(dir.Read("copy.txt"), content);
  EXPECT_EQ(dir.ModificationTime("copy.txt"), dir.ModificationTime("work.tmp"));
  EXPECT_EQ(files::CopyWorkFile("missing.tmp", "x.txt"), CopyStatus::WorkFileLost);
  dir.MakeDirectory("sub");
  // A missing directory has no status of its own and is reported as a protected target.
  EXPECT_EQ(files::CopyWorkFile("work.tmp", "nodir\\x.txt"), CopyStatus::TargetProtected);
}

TEST(CopyWorkFile, ReportsEachDiskFailure) {
  // With room for 70,000 bytes the first block of 65,535 fits and the second is cut short. That
  // short copy is deleted; the other three failures leave the target in place.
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
      // The inner block takes the faulty disk away again before the checks below look at the
      // files.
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
  // Mode 0444 makes the source read-only; the refusal must come before anything is deleted.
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
  // The old source is already removed when the copy fails, and the short copy is deleted too, so
  // the work file holds the only text left.
  EXPECT_FALSE(dir.Exists("src.txt"));
  EXPECT_EQ(dir.Read("work.tmp").size(), 100'000u);
}
