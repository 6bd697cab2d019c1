#include "filter/work_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/host_files.h"
#include "platform/host_names.h"
#include "platform/stamp.h"
#include "tests/support/captured_messages.h"
#include "tests/support/faulty_disk.h"
#include "tests/support/temp_dir.h"

using testing_support::CapturedMessages;
using testing_support::FaultyDisk;
using Call = testing_support::FaultyDisk::Call;
using testing_support::TempDir;

namespace {

const std::string kOldText = "old text\r\n";
const std::string kNewText(150'000, 'n');  // three copy blocks

// The lines after a failure that leaves the source as it was and the whole translation
// in the work file.
const std::string kUnchanged = "FILE src.txt IS UNCHANGED\r\n";
const std::string kKept = "THE TRANSLATION IS KEPT IN work.tmp\r\n";

// The names in a host directory, in byte order.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// An in-place run at its copy back: src.txt as the translation read it, and the run's
// work file work.tmp holding the whole translation.
class CopyBack {
 public:
  explicit CopyBack(const std::string& newText = kNewText, mode_t mode = 0644,
                    const char* spelling = "src.txt",
                    const std::function<void(const TempDir&)>& prepare = {}) {
    dir_.Write(spelling, kOldText, mode);
    if (prepare) prepare(dir_);
    source_ = filter::NamedFile::Bind("src.txt");
    source_.name = "src.txt";
    platform::DosFile file;
    EXPECT_EQ(platform::OpenForReading(source_.file, &file), 0);
    EXPECT_EQ(platform::ReadState(file, &read_), 0);
    bool leftBehind = false, waited = false;
    EXPECT_EQ(inPlace_.workFile.Claim(platform::BindName("work.tmp"),
                                      [](const platform::LockHolder&) {}, &leftBehind, &waited),
              0);
    platform::DosFile work;
    EXPECT_EQ(inPlace_.workFile.OpenForWriting(&work), 0);
    platform::xWriteAll(work, newText.data(), newText.size());
    EXPECT_EQ(platform::CloseFile(work), 0);
    inPlace_.workFileComplete = true;
  }

  /// Runs the copy back: 0 when it returned, else the exit code of the end of the run
  /// (which says where the text is, as the run does).
  int Run() {
    try {
      const platform::HeldSignals signals;
      filter::ReplaceSourceFromWorkFile(captured_.messages(), source_, "work.tmp", inPlace_, read_,
                                        signals);
      return -1;
    } catch (const platform::RunEnded& end) {
      inPlace_.SayWhereTheTextIs(captured_.messages().Unchecked(), "src.txt", "work.tmp");
      return end.exitCode;
    }
  }

  std::string Messages() { return captured_.Text(); }
  const TempDir& dir() const { return dir_; }
  /// Every entry of the directory but the source and the work file: none is left.
  std::vector<std::string> Others() const {
    std::vector<std::string> names;
    for (const std::string& name : Entries(dir_.path())) {
      if (name != "src.txt" && name != "work.tmp") names.push_back(name);
    }
    return names;
  }

 private:
  TempDir dir_;
  CapturedMessages captured_;
  filter::NamedFile source_;
  filter::InPlace inPlace_;
  platform::FileState read_;
};

// The inode of a file, for the fakes that fault a file whatever its names.
ino_t InodeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Faults the reads and flushes of one file, found by its inode.
class FaultyFile : public platform::PassThroughHost {
 public:
  explicit FaultyFile(ino_t inode) : inode_(inode) {}
  ssize_t Read(int fd, void* buffer, size_t count) override {
    if (failReads && Is(fd)) return -EIO;
    return PassThroughHost::Read(fd, buffer, count);
  }
  int Sync(int fd) override {
    if (failSyncs && Is(fd)) return -EIO;
    return PassThroughHost::Sync(fd);
  }
  bool failReads = false;
  bool failSyncs = false;

 private:
  bool Is(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 && info.st_ino == inode_;
  }
  ino_t inode_;
};

}  // namespace

TEST(ReplaceSourceFromWorkFile, ReplacesTheSourceAndRemovesTheWorkFile) {
  CopyBack run;
  EXPECT_EQ(run.Run(), -1);
  EXPECT_EQ(run.Messages(), "");
  EXPECT_EQ(run.dir().Read("src.txt"), kNewText);
  EXPECT_FALSE(run.dir().Exists("work.tmp"));
  EXPECT_TRUE(run.Others().empty());
}

// Each outcome of the copy back: its messages, and what is left of the source and of
// the work file. Whatever happens, the source holds the old text or the whole new one,
// never a part, and no new file is left beside it.
TEST(ReplaceSourceFromWorkFile, EveryOutcomeLeavesTheOldSourceOrTheWholeNewOne) {
  struct Case {
    const char* what;
    const char* faulted;  // the file the fault is on; the new source is faulted as "src.txt"
    void (*fault)(FaultyDisk*);
    std::string messages;
    int exitCode;  // -1: the copy back returned
    bool replaced;
    bool workFileLeft;
  } cases[] = {
      {"full disk at once", "src.txt", [](FaultyDisk* d) { d->Room(0); },
       "ERROR: DIKS PROBABLY FULL\r\n" + kUnchanged + kKept + "\a", 0, false, true},
      {"full disk in the first block", "src.txt", [](FaultyDisk* d) { d->Room(1000); },
       "ERROR: DIKS PROBABLY FULL\r\n" + kUnchanged + kKept + "\a", 0, false, true},
      {"full disk after the first block", "src.txt", [](FaultyDisk* d) { d->Room(65'535); },
       "ERROR: DIKS PROBABLY FULL\r\n" + kUnchanged + kKept + "\a", 0, false, true},
      {"full disk at the last byte", "src.txt", [](FaultyDisk* d) { d->Room(149'999); },
       "ERROR: DIKS PROBABLY FULL\r\n" + kUnchanged + kKept + "\a", 0, false, true},
      {"write error", "src.txt", [](FaultyDisk* d) { d->Fail(Call::kWrite, EIO); },
       "ERROR IN WRITING TO src.txt\r\n" + kUnchanged + kKept + "\a", 0, false, true},
      {"the new source cannot be flushed", "src.txt", [](FaultyDisk* d) { d->Fail(Call::kSync, EIO); },
       kUnchanged + kKept, 101, false, true},
      {"failed stamp", "src.txt", [](FaultyDisk* d) { d->Fail(Call::kStamp, EPERM); },
       "Warning, date stamp error in src.txt\r\n\a", -1, true, true},
      {"no new file in the directory", "src.txt", [](FaultyDisk* d) { d->Fail(Call::kCreate, EACCES); },
       "FILE src.txt CANNOT BE REWRITTEN\r\n" + kUnchanged + kKept + "\a", 0, false, true},
      {"work file cannot be deleted", "work.tmp", [](FaultyDisk* d) { d->Fail(Call::kDelete, EACCES); },
       "ERROR IN DELETING WORK FILE work.tmp\r\n\a", 0, true, true},
  };
  for (const Case& c : cases) {
    CopyBack run;
    FaultyDisk disk(c.faulted);
    c.fault(&disk);
    int exitCode;
    {
      platform::ScopedHost installed(disk);
      exitCode = run.Run();
    }
    EXPECT_EQ(exitCode, c.exitCode) << c.what;
    EXPECT_EQ(run.Messages(), c.messages) << c.what;
    EXPECT_EQ(run.dir().Read("src.txt"), c.replaced ? kNewText : kOldText) << c.what;
    EXPECT_EQ(run.dir().Exists("work.tmp"), c.workFileLeft) << c.what;
    if (c.workFileLeft) {
      EXPECT_EQ(run.dir().Read("work.tmp"), kNewText) << c.what;
    }
    EXPECT_TRUE(run.Others().empty()) << c.what << ": " << testing::PrintToString(run.Others());
  }
}

// A failed read or flush of the work file is the run-time error stop; the source has
// not been touched, and the run's last lines say so.
TEST(ReplaceSourceFromWorkFile, AFailingWorkFileStopsTheRunWithTheSourceUnchanged) {
  for (bool reads : {true, false}) {
    CopyBack run;
    FaultyFile fault(InodeOf(run.dir().HostPath("work.tmp")));
    (reads ? fault.failReads : fault.failSyncs) = true;
    int exitCode;
    {
      platform::ScopedHost installed(fault);
      exitCode = run.Run();
    }
    EXPECT_EQ(exitCode, reads ? 100 : 101);
    EXPECT_EQ(run.Messages(), kUnchanged + kKept);
    EXPECT_EQ(run.dir().Read("src.txt"), kOldText);
    EXPECT_TRUE(run.Others().empty()) << testing::PrintToString(run.Others());
  }
}

// The source must be the file the translation read: one changed or put in its place
// since is not replaced, and keeps what was done to it.
TEST(ReplaceSourceFromWorkFile, ASourceChangedSinceItWasReadIsNotReplaced) {
  const std::string changed = "FILE src.txt HAS CHANGED, NOT REPLACED\r\n" + kKept + "\a";
  struct Case {
    const char* what;
    void (*change)(const TempDir&);
  } cases[] = {
      {"written", [](const TempDir& d) { d.Write("src.txt", "the edit\r\n"); }},
      {"saved over by an editor",
       [](const TempDir& d) {
         d.Write("e.new", "the edit\r\n");
         EXPECT_EQ(rename(d.HostPath("e.new").c_str(), d.HostPath("src.txt").c_str()), 0);
       }},
      {"deleted", [](const TempDir& d) { EXPECT_EQ(unlink(d.HostPath("src.txt").c_str()), 0); }},
  };
  for (const Case& c : cases) {
    CopyBack run;
    const std::string before = run.dir().Read("src.txt");
    usleep(10'000);  // a later modification time
    c.change(run.dir());
    const std::string now = run.dir().Read("src.txt");
    EXPECT_EQ(run.Run(), 0) << c.what;
    EXPECT_EQ(run.Messages(), changed) << c.what;
    EXPECT_EQ(run.dir().Read("src.txt"), now) << c.what;
    EXPECT_EQ(run.dir().Read("work.tmp"), kNewText) << c.what;
    EXPECT_TRUE(run.Others().empty()) << c.what;
  }
}

TEST(ReplaceSourceFromWorkFile, AReadOnlySourceCannotBeRewrittenAndStaysAsItWas) {
  CopyBack run(kNewText, 0444);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.Messages(), "FILE src.txt CANNOT BE REWRITTEN\r\n" + kUnchanged + kKept + "\a");
  EXPECT_EQ(run.dir().Read("src.txt"), kOldText);
  EXPECT_EQ(run.dir().Read("work.tmp"), kNewText);
  EXPECT_TRUE(run.Others().empty());
}

TEST(ReplaceSourceFromWorkFile, AWorkFileLostIsReportedAndTheSourceStays) {
  CopyBack run;
  ASSERT_EQ(unlink(run.dir().HostPath("work.tmp").c_str()), 0);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.Messages(), "WORK FILE work.tmp HAS BEEN LOST\r\n" + kUnchanged + "\a");
  EXPECT_EQ(run.dir().Read("src.txt"), kOldText);
}

namespace {

// A source that is someone else's, with attributes that the new file cannot be given:
// the host reports them for the source and refuses to set them.
class ForeignSource : public platform::PassThroughHost {
 public:
  ForeignSource(ino_t source, void (*alter)(platform::FileAttributes*))
      : source_(source), alter_(alter) {}
  int ReadAttributes(int fd, platform::FileAttributes* attributes) override {
    int result = PassThroughHost::ReadAttributes(fd, attributes);
    struct stat info;
    if (result == 0 && fstat(fd, &info) == 0 && info.st_ino == source_) alter_(attributes);
    return result;
  }
  int SetOwner(int, uid_t, gid_t) override { return -EPERM; }
  int SetMode(int fd, mode_t mode) override {
    return mode & 07000 ? -EPERM : PassThroughHost::SetMode(fd, mode);
  }
  int SetAttribute(int, const std::string&, const std::string*) override { return -ENOSPC; }

 private:
  ino_t source_;
  void (*alter_)(platform::FileAttributes*);
};

}  // namespace

// Where an owner, a group, the mode or an extended attribute cannot be given to the new
// file, the source is not replaced, and the run says which could not be kept.
TEST(ReplaceSourceFromWorkFile, WhatCannotBeKeptLeavesTheSourceAsItWas) {
  struct Case {
    const char* what;
    void (*alter)(platform::FileAttributes*);
    std::string message;
  } cases[] = {
      {"another owner", [](platform::FileAttributes* a) { a->owner += 1; },
       "THE OWNER OF FILE src.txt CANNOT BE KEPT"},
      {"another group", [](platform::FileAttributes* a) { a->group += 1; },
       "THE GROUP OF FILE src.txt CANNOT BE KEPT"},
      {"set-user-ID", [](platform::FileAttributes* a) { a->mode |= 04000; },
       "THE MODE OF FILE src.txt CANNOT BE KEPT"},
      {"an ACL",
       [](platform::FileAttributes* a) { a->extended.emplace_back("system.posix_acl_access", "x"); },
       "THE ACCESS CONTROL LIST OF FILE src.txt CANNOT BE KEPT"},
      {"a file capability",
       [](platform::FileAttributes* a) { a->extended.emplace_back("security.capability", "x"); },
       "THE ATTRIBUTE security.capability OF FILE src.txt CANNOT BE KEPT"},
  };
  for (const Case& c : cases) {
    CopyBack run;
    ForeignSource host(InodeOf(run.dir().HostPath("src.txt")), c.alter);
    int exitCode;
    {
      platform::ScopedHost installed(host);
      exitCode = run.Run();
    }
    EXPECT_EQ(exitCode, 0) << c.what;
    EXPECT_EQ(run.Messages(), c.message + "\r\n" + kUnchanged + kKept + "\a") << c.what;
    EXPECT_EQ(run.dir().Read("src.txt"), kOldText) << c.what;
    EXPECT_EQ(run.dir().Read("work.tmp"), kNewText) << c.what;
    EXPECT_TRUE(run.Others().empty()) << c.what;
  }
}

// The new source is the old one but for its text: mode, extended attributes and the
// host's spelling of its name. Other names of the old file (hard links) keep the old
// text, as with sed -i.
TEST(ReplaceSourceFromWorkFile, TheNewSourceKeepsWhatTheOldOneWas) {
  bool extended = false;
  CopyBack run("new", 0640, "Src.TXT", [&](const TempDir& d) {
    extended = setxattr(d.HostPath("Src.TXT").c_str(), "user.origin", "kept", 4, 0) == 0;
    EXPECT_EQ(link(d.HostPath("Src.TXT").c_str(), d.HostPath("other.name").c_str()), 0);
  });
  EXPECT_EQ(run.Run(), -1) << run.Messages();
  const std::string path = run.dir().HostPath("Src.TXT");
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_nlink, 1u);
  EXPECT_EQ(run.dir().Read("Src.TXT"), "new");
  EXPECT_FALSE(run.dir().Exists("src.txt"));
  EXPECT_EQ(run.dir().Read("other.name"), kOldText);
  if (extended) {
    char value[16] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
  }
}

namespace {

// Records the steps of a copy back that decide what a power cut leaves on the disk.
class RecordingHost : public platform::PassThroughHost {
 public:
  RecordingHost(ino_t workFile, ino_t directory) : workFile_(workFile), directory_(directory) {}
  int Open(int directory, const std::string& name, int flags, mode_t mode) override {
    if (flags & O_CREAT) steps.push_back("create " + Name(name));
    return PassThroughHost::Open(directory, name, flags, mode);
  }
  int Sync(int fd) override {
    struct stat info;
    fstat(fd, &info);
    steps.push_back(info.st_ino == workFile_    ? "sync the work file"
                    : info.st_ino == directory_ ? "sync the directory"
                                                : "sync the new file");
    return PassThroughHost::Sync(fd);
  }
  int Rename(int directory, const std::string& from, const std::string& to, bool exchange) override {
    steps.push_back("put " + Name(from) + " in the place of " + to);
    return PassThroughHost::Rename(directory, from, to, exchange);
  }
  int Unlink(int directory, const std::string& name) override {
    steps.push_back("delete " + Name(name));
    return PassThroughHost::Unlink(directory, name);
  }
  std::vector<std::string> steps;

 private:
  static std::string Name(const std::string& name) {
    return name.starts_with(".src.txt.xltnew-") ? "the temporary name" : name;
  }
  ino_t workFile_, directory_;
};

}  // namespace

// The work file is on the disk before the source's place is taken, the new file before
// it takes the place, and its entry before the work file goes: a power cut leaves one
// whole text.
TEST(ReplaceSourceFromWorkFile, FlushesEachCopyToTheDiskBeforeTheOtherGoes) {
  CopyBack run;
  RecordingHost host(InodeOf(run.dir().HostPath("work.tmp")), InodeOf(run.dir().path()));
  {
    platform::ScopedHost installed(host);
    EXPECT_EQ(run.Run(), -1);
  }
  const std::vector<std::string> expected = {
      "sync the work file",
      "create the temporary name",
      "sync the new file",
      "put the temporary name in the place of src.txt",
      "delete the temporary name",  // the old text, swapped out
      "sync the directory",
      "delete work.tmp",
  };
  EXPECT_EQ(host.steps, expected);
  EXPECT_EQ(run.dir().Read("src.txt"), kNewText);
}

namespace {

// Sends the process SIGINT at the second block written to the new source.
class InterruptedCopy : public platform::PassThroughHost {
 public:
  ssize_t Write(int fd, const struct iovec* pieces, int count) override {
    if (++writes_ == 2) raise(signal_);
    return PassThroughHost::Write(fd, pieces, count);
  }
  explicit InterruptedCopy(int signal) : signal_(signal) {}

 private:
  int signal_;
  int writes_ = 0;
};

}  // namespace

// SIGINT, SIGTERM or SIGHUP in the middle of the copy: the new file goes, the source
// stays as it was, and then the signal ends the process as it would have.
TEST(ReplaceSourceFromWorkFile, ASignalInTheCopyUndoesItAndThenTakesEffect) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // The child's run lies below this directory, which outlives it.
    TempDir scratch(/*enter=*/false);
    const pid_t child = fork();
    if (child == 0) {
      setenv("TMPDIR", scratch.path().c_str(), 1);
      CopyBack run;
      InterruptedCopy host(signal);
      platform::ScopedHost installed(host);
      run.Run();
      _exit(0);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    const std::vector<std::string> runs = Entries(scratch.path());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(Entries(scratch.HostPath(runs[0])), (std::vector<std::string>{"src.txt", "work.tmp"}))
        << signal;
    EXPECT_EQ(scratch.Read(runs[0] + "/src.txt"), kOldText) << signal;
    EXPECT_EQ(scratch.Read(runs[0] + "/work.tmp"), kNewText) << signal;
  }
}
