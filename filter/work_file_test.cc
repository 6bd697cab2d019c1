/*
 * Runs the two functions on real files in a temporary directory, then checks the status or the
 * messages and what is left of both files. Failures come from hosts that stand between the code
 * and the disk while a ScopedHost installs them. One puts a fault on a named file, one loses the
 * work file once the source is deleted, and one records the order of syncs, creations and
 * deletions.
 */
#include "filter/work_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/host_files.h"
#include "platform/stamp.h"
#include "tests/support/captured_messages.h"
#include "tests/support/faulty_disk.h"
#include "tests/support/temp_dir.h"

using filter::CopyStatus;
using testing_support::CapturedMessages;
using testing_support::TempDir;

namespace {

// The line after a failure that leaves the whole translation only in the work file.
const std::string kKept = "THE TRANSLATION IS KEPT IN work.tmp\r\n\a";

// Faults the target of the copies below.
class FaultyDisk : public testing_support::FaultyDisk {
 public:
  // The default name fits the CopyWorkFile cases; the tests of the replacement name the file to
  // fault themselves.
  FaultyDisk() : testing_support::FaultyDisk("target.txt") {}
  explicit FaultyDisk(std::string name) : testing_support::FaultyDisk(std::move(name)) {}
};

}  // namespace

TEST(CopyWorkFile, CopiesContentAndStampButLeavesAnExistingTargetAlone) {
  TempDir dir;
  // More than three blocks of 65,535 bytes, so the copy has to loop and end on a partial block.
  std::string content(200'000, 'x');
  dir.Write("work.tmp", content);
  // A DOS stamp counts seconds in steps of two, so an even second comes through the packing
  // unchanged.
  dir.SetModificationTime("work.tmp", platform::TimeFromStamp(platform::PackStamp({1999, 12, 31, 23, 59, 58})));
  dir.Write("source.txt", "old");
  EXPECT_EQ(filter::CopyWorkFile("work.tmp", "source.txt"), CopyStatus::TargetExists);
  EXPECT_EQ(dir.Read("source.txt"), "old");
  EXPECT_EQ(filter::CopyWorkFile("work.tmp", "copy.txt"), CopyStatus::CopyDone);
  EXPECT_EQ(dir.Read("copy.txt"), content);
  EXPECT_EQ(dir.ModificationTime("copy.txt"), dir.ModificationTime("work.tmp"));
  EXPECT_EQ(filter::CopyWorkFile("missing.tmp", "x.txt"), CopyStatus::WorkFileLost);
  dir.MakeDirectory("sub");
  // The probe cannot open this path either, which counts as no target there, so the refusal comes
  // from the creation.
  EXPECT_EQ(filter::CopyWorkFile("work.tmp", "nodir\\x.txt"), CopyStatus::TargetProtected);
}

TEST(CopyWorkFile, ReportsEachDiskFailure) {
  struct Case {
    const char* what;
    void (*fault)(FaultyDisk*);
    CopyStatus status;
    // Separates the two DiskFull rows: with room for 70,000 of the 200,000 bytes the short copy is
    // deleted, while after a failed close the target stays.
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
      // The fault is installed for the copy alone; the scope ends before the files are checked.
      platform::ScopedHost installed(disk);
      EXPECT_EQ(filter::CopyWorkFile("work.tmp", "target.txt"), c.status) << c.what;
    }
    EXPECT_EQ(dir.Exists("target.txt"), c.targetLeft) << c.what;
    // No failure may touch the work file, which can be the only whole text by then.
    EXPECT_EQ(dir.Read("work.tmp").size(), 200'000u) << c.what;
  }
}

// The source exists, so this goes through both attempts: target found, source deleted, then the
// copy. Success writes nothing.
TEST(ReplaceSourceFromWorkFile, ReplacesTheSourceAndRemovesTheWorkFile) {
  TempDir dir;
  CapturedMessages captured;
  dir.Write("src.txt", "old");
  dir.Write("work.tmp", "new");
  filter::ReplaceSourceFromWorkFile(captured.messages(), "src.txt", "work.tmp");
  EXPECT_EQ(dir.Read("src.txt"), "new");
  EXPECT_FALSE(dir.Exists("work.tmp"));
  EXPECT_EQ(captured.Text(), "");
}

// The expected message belongs to a failed deletion, so the read-only mode has to stop DeleteFile
// itself. A plain POSIX unlink would not do so, as it looks at the directory's permissions and not
// at the file's mode.
TEST(ReplaceSourceFromWorkFile, AReadOnlySourceCannotBeRewrittenAndStaysAsItWas) {
  TempDir dir;
  CapturedMessages captured;
  dir.Write("src.txt", "old", 0444);
  dir.Write("work.tmp", "new");
  EXPECT_THROW(filter::ReplaceSourceFromWorkFile(captured.messages(), "src.txt", "work.tmp"),
               platform::RunEnded);
  EXPECT_EQ(captured.Text(), "FILE src.txt CANNOT BE REWRITTEN\r\nFILE src.txt IS UNCHANGED\r\n\a");
  EXPECT_EQ(dir.Read("src.txt"), "old");
  EXPECT_EQ(dir.Read("work.tmp"), "new");
}

// The source is already deleted when the disk fills, and the short copy is deleted as well.
// Nothing is left under the source's name, so the work file must still hold all 100,000 bytes.
TEST(ReplaceSourceFromWorkFile, AFullDiskLeavesTheTranslationInTheWorkFile) {
  TempDir dir;
  CapturedMessages captured;
  dir.Write("src.txt", "old");
  dir.Write("work.tmp", std::string(100'000, 'n'));
  FaultyDisk disk("src.txt");
  disk.room = 1000;
  platform::ScopedHost installed(disk);
  EXPECT_THROW(filter::ReplaceSourceFromWorkFile(captured.messages(), "src.txt", "work.tmp"),
               platform::RunEnded);
  EXPECT_EQ(captured.Text(), "ERROR: DIKS PROBABLY FULL\r\n" + kKept);
  EXPECT_FALSE(dir.Exists("src.txt"));
  EXPECT_EQ(dir.Read("work.tmp").size(), 100'000u);
}

namespace {

// A host on which the work file no longer opens once the source has been deleted, as
// when it is lost between the two copy attempts.
class WorkFileLostAfterDelete : public platform::PassThroughHost {
 public:
  int Open(const std::string& path, int flags, mode_t mode) override {
    // Paths arrive with their directory, so only the end is compared. A host call reports failure
    // as a negative errno value.
    if (sourceDeleted && path.ends_with("work.tmp")) return -EIO;
    return PassThroughHost::Open(path, flags, mode);
  }
  int Unlink(const std::string& path) override {
    // Set before the deletion is passed on, so it marks the attempt, not its success.
    if (path.ends_with("src.txt")) sourceDeleted = true;
    return PassThroughHost::Unlink(path);
  }
  bool sourceDeleted = false;
};

}  // namespace

// Each row of the table of outcomes: the messages, then what is left of the source and
// of the work file. Whatever happens, the old text stays in the source or the whole
// translation stays in the work file.
TEST(ReplaceSourceFromWorkFile, EveryOutcomeKeepsTheOldSourceOrTheWholeTranslation) {
  const std::string oldText = "old text\r\n";
  const std::string newText(150'000, 'n');  // three copy blocks
  // What the source must be afterwards: the new text, the old text or missing. With kAny the row
  // itself does not check it, but the last check of the loop still applies.
  enum Source { kNew, kOld, kGone, kAny };
  // The room values lie at the edges of the copy: 0 and 1,000 stop it inside the first block,
  // 65,535 lets exactly that block through, and 149,999 is one byte short of the whole text.
  struct Case {
    const char* what;
    const char* faulted;  // the file the fault is on
    void (*fault)(FaultyDisk*);
    // The closing \a is the beep. The stamp warning has it too, although that outcome returns
    // instead of ending the run.
    std::string messages;
    Source source;
    bool workFileLeft;
  } cases[] = {
      {"no fault", "src.txt", [](FaultyDisk*) {}, "", kNew, false},
      {"full disk at once", "src.txt", [](FaultyDisk* d) { d->room = 0; },
       "ERROR: DIKS PROBABLY FULL\r\n" + kKept, kGone, true},
      {"full disk in the first block", "src.txt", [](FaultyDisk* d) { d->room = 1000; },
       "ERROR: DIKS PROBABLY FULL\r\n" + kKept, kGone, true},
      {"full disk after the first block", "src.txt", [](FaultyDisk* d) { d->room = 65'535; },
       "ERROR: DIKS PROBABLY FULL\r\n" + kKept, kGone, true},
      {"full disk at the last byte", "src.txt", [](FaultyDisk* d) { d->room = 149'999; },
       "ERROR: DIKS PROBABLY FULL\r\n" + kKept, kGone, true},
      {"write error", "src.txt", [](FaultyDisk* d) { d->writeError = EIO; },
       "ERROR IN WRITING TO src.txt\r\n" + kKept, kAny, true},
      {"failed close", "src.txt", [](FaultyDisk* d) { d->failCloses = true; },
       "ERROR: DIKS PROBABLY FULL\r\n" + kKept, kAny, true},
      {"failed stamp", "src.txt", [](FaultyDisk* d) { d->failStamps = true; },
       "Warning, date stamp error in src.txt\r\n\a", kNew, true},
      {"source cannot be created", "src.txt", [](FaultyDisk* d) { d->failCreates = true; },
       "FILE src.txt IS PROTECTED\r\n" + kKept, kGone, true},
      {"source cannot be deleted", "src.txt", [](FaultyDisk* d) { d->failDeletes = true; },
       "FILE src.txt CANNOT BE REWRITTEN\r\nFILE src.txt IS UNCHANGED\r\n\a", kOld, true},
      {"work file cannot be deleted", "work.tmp", [](FaultyDisk* d) { d->failDeletes = true; },
       "ERROR IN DELETING WORK FILE work.tmp\r\n\a", kNew, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    CapturedMessages captured;
    dir.Write("src.txt", oldText);
    dir.Write("work.tmp", newText);
    FaultyDisk disk(c.faulted);
    c.fault(&disk);
    {
      platform::ScopedHost installed(disk);
      // Some rows end the run and others return. Both are accepted here, and the messages below
      // tell them apart.
      try {
        filter::ReplaceSourceFromWorkFile(captured.messages(), "src.txt", "work.tmp");
      } catch (const platform::RunEnded& end) {
        // Even a failed replacement ends the run with exit code 0.
        EXPECT_EQ(end.exitCode, 0) << c.what;
      }
    }
    EXPECT_EQ(captured.Text(), c.messages) << c.what;
    const std::string source = dir.Read("src.txt");
    switch (c.source) {
      case kNew:
        EXPECT_EQ(source, newText) << c.what;
        break;
      case kOld:
        EXPECT_EQ(source, oldText) << c.what;
        break;
      case kGone:
        EXPECT_FALSE(dir.Exists("src.txt")) << c.what;
        break;
      case kAny:
        break;
    }
    EXPECT_EQ(dir.Exists("work.tmp"), c.workFileLeft) << c.what;
    // The rule behind all the rows: a partial or missing source is accepted only while the work
    // file holds the whole new text.
    EXPECT_TRUE(source == oldText || source == newText || dir.Read("work.tmp") == newText)
        << c.what;
  }
}

// With no work file at all, the first attempt stops before it looks at the source, so the old text
// is reported unchanged. In the second half the loss comes after the source's deletion, and that
// line must not appear.
TEST(ReplaceSourceFromWorkFile, AWorkFileLostIsReportedOnEitherAttempt) {
  {
    TempDir dir;
    CapturedMessages captured;
    dir.Write("src.txt", "old");
    EXPECT_THROW(filter::ReplaceSourceFromWorkFile(captured.messages(), "src.txt", "work.tmp"),
                 platform::RunEnded);
    EXPECT_EQ(captured.Text(), "WORK FILE work.tmp HAS BEEN LOST\r\nFILE src.txt IS UNCHANGED\r\n\a");
    EXPECT_EQ(dir.Read("src.txt"), "old");
  }
  TempDir dir;
  CapturedMessages captured;
  dir.Write("src.txt", "old");
  dir.Write("work.tmp", "new");
  WorkFileLostAfterDelete host;
  {
    platform::ScopedHost installed(host);
    EXPECT_THROW(filter::ReplaceSourceFromWorkFile(captured.messages(), "src.txt", "work.tmp"),
                 platform::RunEnded);
  }
  EXPECT_EQ(captured.Text(), "WORK FILE work.tmp HAS BEEN LOST\r\n\a");
  EXPECT_FALSE(dir.Exists("src.txt"));  // deleted before the second attempt
  EXPECT_EQ(dir.Read("work.tmp"), "new");
}

namespace {

// Records the steps of a copy back that decide what a power cut leaves on the disk.
class RecordingHost : public platform::PassThroughHost {
 public:
  // The directory's path is kept so that a sync of the directory can be told from a sync of a
  // file.
  explicit RecordingHost(std::string directory) : directory_(std::move(directory)) {}
  int Open(const std::string& path, int flags, mode_t mode) override {
    int fd = PassThroughHost::Open(path, flags, mode);
    // Sync receives only a descriptor, so the path is remembered here. A descriptor number used
    // again takes the path of its latest open.
    if (fd >= 0) paths_[fd] = path;
    // Plain opens for reading leave no step, so the probe for an existing target does not show in
    // the list.
    if (flags & O_CREAT) steps.push_back("create " + Name(path));
    return fd;
  }
  int Sync(int fd) override {
    steps.push_back("sync " + Name(paths_[fd]));
    return PassThroughHost::Sync(fd);
  }
  int Unlink(const std::string& path) override {
    steps.push_back("delete " + Name(path));
    return PassThroughHost::Unlink(path);
  }
  std::vector<std::string> steps;

 private:
  std::string Name(const std::string& path) const {
    // Keeps what follows the last slash. Without a slash rfind gives npos, npos + 1 wraps to 0,
    // and the whole path is kept.
    return path == directory_ ? "the directory" : path.substr(path.rfind('/') + 1);
  }
  std::string directory_;
  std::map<int, std::string> paths_;
};

}  // namespace

// The work file and its entry are on the disk before the source is deleted, and the new
// source and its entry before the work file is: a power cut leaves one whole text.
TEST(ReplaceSourceFromWorkFile, FlushesEachCopyToTheDiskBeforeTheOtherGoes) {
  TempDir dir;
  CapturedMessages captured;
  dir.Write("src.txt", "old");
  dir.Write("work.tmp", "new");
  // Name compares whole strings, so this path must be spelled as the code under test opens it.
  RecordingHost host(dir.path());
  {
    platform::ScopedHost installed(host);
    filter::ReplaceSourceFromWorkFile(captured.messages(), "src.txt", "work.tmp");
  }
  // The first three steps answer the TargetExists outcome, the creation belongs to the second
  // attempt, and the last three follow its success. The first attempt only reads and leaves no
  // step.
  const std::vector<std::string> expected = {
      "sync work.tmp",  "sync the directory", "delete src.txt",  "create src.txt",
      "sync src.txt",   "sync the directory", "delete work.tmp",
  };
  EXPECT_EQ(host.steps, expected);
  EXPECT_EQ(dir.Read("src.txt"), "new");
}

// The new source is the old one but for its text: mode, group, extended attributes and
// the host's spelling of its name.
TEST(ReplaceSourceFromWorkFile, TheNewSourceKeepsWhatTheOldOneWas) {
  TempDir dir;
  CapturedMessages captured;
  dir.Write("Src.TXT", "old", 0640);
  dir.Write("work.tmp", "new");
  // Not every file system takes user attributes, so the attribute is checked below only if it
  // could be set here.
  const bool extended =
      setxattr(dir.HostPath("Src.TXT").c_str(), "user.origin", "kept", 4, 0) == 0;
  // The name is given in lower case while the directory holds Src.TXT, so the copy must find the
  // old spelling and not add a second file.
  filter::ReplaceSourceFromWorkFile(captured.messages(), "src.txt", "work.tmp");
  struct stat info;
  ASSERT_EQ(stat(dir.HostPath("Src.TXT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Read("Src.TXT"), "new");
  EXPECT_FALSE(dir.Exists("src.txt"));
  if (extended) {
    // The attribute is stored as 4 bytes without a terminating zero; the zeroed array supplies one
    // for the string comparison.
    char value[16] = {};
    EXPECT_EQ(getxattr(dir.HostPath("Src.TXT").c_str(), "user.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
  }
}
