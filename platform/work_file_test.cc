#include "platform/work_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_file.h"
#include "platform/host_files.h"
#include "platform/host_names.h"
#include "tests/support/temp_dir.h"

using platform::BindName;
using platform::DosFile;
using platform::LockHolder;
using platform::WorkFile;
using testing_support::TempDir;

namespace {

// True when another open file description could take the file's lock now.
bool LockIsFree(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

// A claim that must not wait.
int Claim(WorkFile* work, std::string_view name, bool* leftBehind) {
  bool waited = false;
  int error = work->Claim(BindName(name), [](const LockHolder&) { FAIL() << "waited"; },
                          leftBehind, &waited);
  EXPECT_FALSE(waited);
  return error;
}

// A file's bytes, mode, owner and link count, to tell that nothing touched it.
std::string Facts(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "<gone>";
  std::string content;
  if (S_ISREG(info.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    content.assign(std::istreambuf_iterator<char>(in), {});
  }
  return std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + " " +
         std::to_string(info.st_nlink) + " " + content;
}

}  // namespace

TEST(WorkFile, AClaimMakesAPrivateLockedFileWhateverTheUmask) {
  TempDir dir;
  for (mode_t mask : {0000, 0277}) {
    WorkFile work;
    bool leftBehind = true;
    const mode_t previous = umask(mask);
    const int error = Claim(&work, "work.tmp", &leftBehind);
    umask(previous);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(leftBehind);
    struct stat info;
    ASSERT_EQ(stat(dir.HostPath("work.tmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "umask " << mask;
    EXPECT_FALSE(LockIsFree(dir.HostPath("work.tmp")));
    DosFile file;
    ASSERT_EQ(work.OpenForWriting(&file), 0);
    size_t written = 0;
    ASSERT_EQ(platform::WriteBlock(file, "text", 4, &written), 0);
    ASSERT_EQ(platform::CloseFile(file), 0);
    EXPECT_EQ(dir.Read("work.tmp"), "text");
    EXPECT_TRUE(work.UnderItsName());
    // Deleting it ends the claim.
    EXPECT_EQ(work.Delete(), 0);
    EXPECT_FALSE(dir.Exists("work.tmp"));
    EXPECT_FALSE(work.UnderItsName());
  }
}

// Only this user's own old work file is taken: a plain file with one link, mode 0600.
// Everything else under the name is refused before anything of it is opened for
// writing, waited for or changed.
TEST(WorkFile, AFileUnderItsNameIsTakenOnlyWhenItIsTheUsersOwnOldWorkFile) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* what;
    void (*plant)(const TempDir&);
    int error;
    bool needsRoot = false;
  } cases[] = {
      {"an old work file", [](const TempDir& d) { d.Write("w.tmp", "old", 0600); }, 0},
      {"a link to a file",
       [](const TempDir& d) {
         d.Write("victim.cfg", "secret");
         EXPECT_EQ(symlink(d.HostPath("victim.cfg").c_str(), d.HostPath("w.tmp").c_str()), 0);
       },
       12},
      {"a link to nothing",
       [](const TempDir& d) { EXPECT_EQ(symlink("nowhere/x", d.HostPath("w.tmp").c_str()), 0); }, 12},
      {"a FIFO", [](const TempDir& d) { EXPECT_EQ(mkfifo(d.HostPath("w.tmp").c_str(), 0600), 0); }, 12},
      {"a directory", [](const TempDir& d) { d.MakeDirectory("w.tmp"); }, 5},
      {"a read-only file", [](const TempDir& d) { d.Write("w.tmp", "old", 0400); }, 5},
      {"a file others may read", [](const TempDir& d) { d.Write("w.tmp", "old", 0644); }, 12},
      {"a file others may write", [](const TempDir& d) { d.Write("w.tmp", "old", 0666); }, 12},
      {"a hard link to a file",
       [](const TempDir& d) {
         d.Write("loot", "theirs", 0600);
         EXPECT_EQ(link(d.HostPath("loot").c_str(), d.HostPath("w.tmp").c_str()), 0);
       },
       12},
      {"a file of another user",
       [](const TempDir& d) {
         d.Write("w.tmp", "theirs", 0600);
         EXPECT_EQ(chown(d.HostPath("w.tmp").c_str(), 65534, 65534), 0);
       },
       12, true},
  };
  for (const Case& c : cases) {
    if (c.needsRoot && !root) continue;
    TempDir dir;
    c.plant(dir);
    std::vector<std::string> before;
    for (const char* name : {"w.tmp", "victim.cfg", "loot"}) before.push_back(Facts(dir.HostPath(name)));
    WorkFile work;
    bool leftBehind = false;
    EXPECT_EQ(Claim(&work, "w.tmp", &leftBehind), c.error) << c.what;
    EXPECT_EQ(leftBehind, c.error == 0) << c.what;
    std::vector<std::string> after;
    for (const char* name : {"w.tmp", "victim.cfg", "loot"}) after.push_back(Facts(dir.HostPath(name)));
    EXPECT_EQ(after, before) << c.what;
    EXPECT_FALSE(dir.Exists("nowhere"));
  }
}

TEST(WorkFile, AClaimWaitsForTheRunThatHoldsItNamingItAndThenCreatesItsOwn) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    // Another run: it claims the work file, writes it, and deletes it a moment later.
    WorkFile theirs;
    bool leftBehind = false, waited = false;
    DosFile file;
    size_t written = 0;
    bool ok = theirs.Claim(BindName("work.tmp"), [](const LockHolder&) {}, &leftBehind, &waited) == 0 &&
              theirs.OpenForWriting(&file) == 0 && platform::WriteBlock(file, "theirs", 6, &written) == 0;
    platform::CloseFile(file);
    [[maybe_unused]] ssize_t n = write(ready[1], "x", 1);
    usleep(300'000);
    _exit(ok && theirs.Delete() == 0 ? 0 : 1);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  std::vector<LockHolder> told;
  WorkFile work;
  bool leftBehind = false, waited = false;
  const int error = work.Claim(BindName("work.tmp"),
                               [&](const LockHolder& holder) { told.push_back(holder); },
                               &leftBehind, &waited);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].pid, holder);
  EXPECT_FALSE(told[0].program.empty());
  EXPECT_TRUE(waited);
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(leftBehind) << "the other run's file was deleted, not left";
  EXPECT_EQ(dir.Read("work.tmp"), "");
  EXPECT_FALSE(LockIsFree(dir.HostPath("work.tmp")));
  close(ready[0]);
  close(ready[1]);
}

namespace {

// A file system without unnamed files and without modes (FAT through FUSE), on which
// another run locks the file this run has just created before this run does, and lets
// it go a moment later.
class NoUnnamedFiles : public platform::PassThroughHost {
 public:
  ~NoUnnamedFiles() override {
    if (other_.joinable()) other_.join();
  }
  int SetMode(int, mode_t) override { return -ENOSYS; }
  int Open(int directory, const std::string& name, int flags, mode_t mode) override {
    if (flags & O_TMPFILE & ~O_DIRECTORY) return -EOPNOTSUPP;
    int fd = PassThroughHost::Open(directory, name, flags, mode);
    if (fd >= 0 && (flags & O_CREAT) && !other_.joinable()) {
      const int theirs = PassThroughHost::Open(directory, name, O_RDONLY, 0);
      flock(theirs, LOCK_EX);
      other_ = std::thread([theirs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        close(theirs);
      });
    }
    return fd;
  }

 private:
  std::thread other_;
};

}  // namespace

TEST(WorkFile, WithoutUnnamedFilesTheLockDecidesWhoseTheNewFileIs) {
  TempDir dir;
  NoUnnamedFiles host;
  platform::ScopedHost installed(host);
  WorkFile work;
  bool leftBehind = false, waited = false;
  EXPECT_EQ(work.Claim(BindName("work.tmp"), [](const LockHolder&) {}, &leftBehind, &waited), 0);
  EXPECT_TRUE(waited) << "the other run had it first";
  EXPECT_TRUE(work.UnderItsName());
  EXPECT_FALSE(LockIsFree(dir.HostPath("work.tmp")));
  EXPECT_EQ(work.Delete(), 0);
  EXPECT_FALSE(dir.Exists("work.tmp"));
}

namespace {

// The runs of one directory in turn: between this run's look at the work file under the
// name and its open of it, that file goes and a third run's own stands there instead,
// which the third run holds a moment longer.
class ReplacedBeforeTheOpen : public platform::PassThroughHost {
 public:
  explicit ReplacedBeforeTheOpen(std::string path) : path_(std::move(path)) {}
  ~ReplacedBeforeTheOpen() override {
    if (third_.joinable()) third_.join();
  }
  int Open(int directory, const std::string& name, int flags, mode_t mode) override {
    if (name == "work.tmp" && (flags & O_CREAT) == 0 && (flags & O_TMPFILE & ~O_DIRECTORY) == 0 && !third_.joinable()) {
      // Made before the old one goes, so that it cannot have the old one's inode.
      const std::string made = path_ + ".third";
      const int theirs = open(made.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
      fchmod(theirs, 0600);
      flock(theirs, LOCK_EX);
      rename(made.c_str(), path_.c_str());
      third_ = std::thread([theirs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        close(theirs);
      });
    }
    return PassThroughHost::Open(directory, name, flags, mode);
  }

 private:
  std::string path_;
  std::thread third_;
};

}  // namespace

TEST(WorkFile, AWorkFileReplacedBeforeItIsOpenedIsLookedAtAgain) {
  TempDir dir;
  dir.Write("work.tmp", "left", 0600);
  chmod(dir.HostPath("work.tmp").c_str(), 0600);
  ReplacedBeforeTheOpen host(dir.HostPath("work.tmp"));
  platform::ScopedHost installed(host);
  WorkFile work;
  bool leftBehind = false, waited = false;
  EXPECT_EQ(work.Claim(BindName("work.tmp"), [](const LockHolder&) {}, &leftBehind, &waited), 0);
  EXPECT_TRUE(waited) << "the third run held its file";
  EXPECT_TRUE(work.UnderItsName());
  EXPECT_EQ(work.Delete(), 0);
}
