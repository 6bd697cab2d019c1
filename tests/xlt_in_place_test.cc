// xlt -i end to end: a file rewritten in place is the old one but for its text, or it is
// left as it was, whatever goes wrong: a full disk, a directory it may not write, a
// character it cannot convert, a file changed meanwhile, a signal at any moment. Each
// test compares every entry of its directory, bytes and metadata, before and after.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness.h"
#include "tests/xlt_runs.h"

using e2e::MetadataSnapshot;
using e2e::RunOptions;
using e2e::RunResult;
using e2e::RunXlt;
using e2e::Sandbox;
using e2e::SnapshotDifference;
using e2e::TabsToBlanks;
using e2e::TreeSnapshot;

namespace {

// Numbered lines with tabs, of about the size given.
std::string Text(size_t size, std::string_view word = "text") {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) text += "line " + std::to_string(i) + "\tof\t" + std::string(word) + "\n";
  return text;
}

// The whole state of a directory: every entry's bytes and its metadata.
struct Snapshot {
  std::map<std::string, std::string> tree;
  std::map<std::string, std::string> metadata;
};

Snapshot Take(const std::string& directory) { return {TreeSnapshot(directory), MetadataSnapshot(directory)}; }

// The size of the new file of an in-place run of `name` in the directory, or -1.
off_t NewFileSize(const std::string& directory, const std::string& name) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
    if (e2e::IsNewFileOf(entry.path().filename().string(), name)) return e2e::HostFileSize(entry.path());
  }
  return -1;
}

// Stops the program once its new file of `name` has grown, runs `meanwhile`, and lets it
// go on; false when the run ended before it could be stopped there.
bool WhileTheNewFileGrows(pid_t pid, const std::string& directory, const std::string& name,
                          const std::function<void()>& meanwhile) {
  if (!e2e::WaitUntil([&] { return NewFileSize(directory, name) > 0 || kill(pid, 0) != 0; }) ||
      kill(pid, SIGSTOP) != 0 || NewFileSize(directory, name) <= 0) {
    kill(pid, SIGCONT);
    return false;
  }
  meanwhile();
  kill(pid, SIGCONT);
  return true;
}

// Gives the file what a careful user's file may have: its own mode, another owner and
// group where the tests run as root, a user attribute and an ACL where the file system
// keeps them.
void GiveMetadata(const std::string& path, mode_t mode = 0640) {
  chmod(path.c_str(), mode);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), 1234, 5678), 0);
  }
  if (setxattr(path.c_str(), "user.origin", "kept", 4, 0) != 0) {
    std::cout << "not checked here: the file system keeps no user attributes\n";
  }
  if (std::system(("setfacl -m u:nobody:r '" + path + "' 2>/dev/null").c_str()) != 0) {
    std::cout << "not checked here: the file system keeps no ACLs\n";
  }
}

}  // namespace

// With -k each file keeps all it had but its text: mode, owner, group, attributes, ACL,
// modification time, and every other entry stays as it was; -i.bak keeps the old file
// itself, metadata and all, under the backup's name.
TEST(XltInPlace, ARewrittenFileKeepsAllButItsText) {
  for (const char* backup : {"", ".bak"}) {
    SCOPED_TRACE(std::string("suffix '") + backup + "'");
    Sandbox box;
    const std::string f = Text(300 << 10), g = Text(1000, "other");
    box.Write("f.txt", f);
    box.Write("g.txt", g, 0600);
    box.Write("other.txt", "a\tb\n");
    box.Write("sub/h.txt", "c\td\n");
    GiveMetadata(box.HostPath("f.txt"));
    box.SetModificationTime("f.txt", 1'000'000'000);
    const Snapshot before = Take(box.path());
    RunResult r = RunXlt(box, {"-T", "tab8", "-k", std::string("-i") + backup, "f.txt", "g.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Snapshot expected = before;
    expected.tree["f.txt"] = "0640 " + TabsToBlanks(f);
    expected.tree["g.txt"] = "0600 " + TabsToBlanks(g);
    if (*backup != '\0') {
      expected.tree["f.txt.bak"] = before.tree.at("f.txt");
      expected.tree["g.txt.bak"] = before.tree.at("g.txt");
      expected.metadata["f.txt.bak"] = before.metadata.at("f.txt");
      expected.metadata["g.txt.bak"] = before.metadata.at("g.txt");
    }
    const Snapshot after = Take(box.path());
    EXPECT_TRUE(after.tree == expected.tree) << SnapshotDifference(expected.tree, after.tree);
    EXPECT_TRUE(after.metadata == expected.metadata) << SnapshotDifference(expected.metadata, after.metadata);
  }
}

// A symbolic link stays a link, and the file it leads to is what is rewritten, beside
// itself; a hard link is broken, as sed -i breaks it: the other name keeps the old text.
TEST(XltInPlace, ASymbolicLinkStaysALinkAndAHardLinkIsBroken) {
  Sandbox box;
  box.Write("real.txt", "linked\ttext\n");
  box.Write("one.txt", "hard\tlink\n");
  ASSERT_EQ(link(box.HostPath("one.txt").c_str(), box.HostPath("two.txt").c_str()), 0);
  box.MakeDirectory("sub");
  ASSERT_EQ(symlink("../real.txt", box.HostPath("sub/link.txt").c_str()), 0);
  const Snapshot before = Take(box.path());
  RunResult r = RunXlt(box, {"-T", "tab8", "-k", "-i", "sub/link.txt", "one.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  Snapshot expected = before;
  expected.tree["real.txt"] = "0644 linked        text\n";
  expected.tree["one.txt"] = "0644 hard        link\n";
  for (const char* name : {"one.txt", "two.txt"}) {
    std::string& facts = expected.metadata[name];
    facts.replace(facts.find(" 2 links"), 8, " 1 links");
  }
  const Snapshot after = Take(box.path());
  EXPECT_TRUE(after.tree == expected.tree) << SnapshotDifference(expected.tree, after.tree);
  EXPECT_TRUE(after.metadata == expected.metadata) << SnapshotDifference(expected.metadata, after.metadata);
}

// Whatever stops the rewrite of a file leaves it and every other entry as they were,
// bytes and metadata, with no temporary file behind: a file size limit, a directory the
// user may not write, a character the conversion cannot map. The other file is done.
TEST(XltInPlace, AFailureLeavesEverythingAsItWas) {
  const bool unprivileged = e2e::UnprivilegedRunsPossible("xlt");
  const std::string big = Text(200 << 10);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string text;
    std::string message;
    std::string g;  // what becomes of g.txt, which the run does
    off_t fileSizeLimit = -1;
    bool readOnlyDirectory = false;
  } cases[] = {
      {"a file size limit", {"-T", "tab8"}, Text(64 << 10),
       "xlt: f.txt: cannot write the new text: File too large\n", "g        g\n", 96 << 10},
      {"a directory it may not write", {"-T", "tab8"}, Text(1000),
       "xlt: f.txt: cannot make a temporary file beside it: Permission denied\n", "", -1, true},
      {"an unmappable character", {"-f", "UTF-8", "-t", "CP437"}, big + "caf\xc3\xa9 \xe2\x82\xac\n",
       "xlt: f.txt:" + std::to_string(std::count(big.begin(), big.end(), '\n') + 1) +
           ":7: cannot convert U+20AC to CP437\n", "g\tg\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.readOnlyDirectory && !unprivileged) {
      std::cout << "not checked here: " << c.what << " (xlt is out of an unprivileged user's reach)\n";
      continue;
    }
    Sandbox box;
    box.Write("dir/f.txt", c.text, 0666);
    box.Write("dir/g.txt", "g\tg\n", 0666);
    box.Write("dir/other.txt", "o\to\n");
    const std::string directory = box.HostPath("dir");
    GiveMetadata(directory + "/f.txt", 0644);  // readable by the unprivileged user
    chmod(directory.c_str(), 0777);
    RunOptions options;
    options.directory = "dir";
    options.fileSizeLimit = c.fileSizeLimit;
    options.args = c.args;
    options.args.insert(options.args.end(), {"-i", "f.txt", "g.txt"});
    if (c.readOnlyDirectory) {
      chmod(box.path().c_str(), 0755);
      chmod(directory.c_str(), 0555);
      options.unprivileged = true;
    }
    const Snapshot before = Take(box.path());
    RunResult r = RunXlt(box, options);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 1);
    Snapshot expected = before;
    if (!c.readOnlyDirectory) {
      // g.txt is done: a new file, with what the old one had.
      expected.tree["dir/g.txt"] = "0666 " + c.g;
      EXPECT_EQ(r.err, c.message);
    } else {
      EXPECT_EQ(r.err, c.message + "xlt: g.txt: cannot make a temporary file beside it: Permission denied\n");
    }
    const Snapshot after = Take(box.path());
    EXPECT_TRUE(after.tree == expected.tree) << SnapshotDifference(expected.tree, after.tree);
    for (const auto& [entry, facts] : before.metadata) {
      if (entry == "dir/g.txt" && !c.readOnlyDirectory) continue;
      if (entry == "dir") continue;  // the directory's time records g.txt's rewrite
      EXPECT_EQ(after.metadata.at(entry), facts) << entry;
    }
    chmod(directory.c_str(), 0755);
  }
}

// A full disk: a tiny file system of its own, mounted where the tests may mount one.
TEST(XltInPlace, AFullDiskLeavesEverythingAsItWas) {
  Sandbox box;
  box.MakeDirectory("disk");
  const std::string disk = box.HostPath("disk");
  if (mount("xlt-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  const std::string text = Text(24 << 10);
  box.Write("disk/f.txt", text);
  box.Write("disk/other.txt", "o\to\n");
  setxattr(box.HostPath("disk/f.txt").c_str(), "trusted.origin", "kept", 4, 0);
  const Snapshot before = Take(disk);
  RunResult r = RunXlt(box, {"-T", "tab8", "-i", "disk/f.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "xlt: disk/f.txt: cannot write the new text: No space left on device\n");
  const Snapshot after = Take(disk);
  EXPECT_TRUE(after.tree == before.tree) << SnapshotDifference(before.tree, after.tree);
  EXPECT_TRUE(after.metadata == before.metadata) << SnapshotDifference(before.metadata, after.metadata);
}

// A file changed by another program while the run reads it is not replaced: the change
// stays, and no temporary file or backup is left.
TEST(XltInPlace, AFileChangedDuringTheRunIsNotReplaced) {
  const std::string text = Text(32 << 20);
  for (const char* suffix : {"", ".bak"}) {
    SCOPED_TRACE(std::string("suffix '") + suffix + "'");
    Sandbox box;
    box.Write("f.txt", text);
    box.Write("other.txt", "o\to\n");
    const Snapshot before = Take(box.path());
    RunOptions options;
    options.args = {"-T", "tab8", std::string("-i") + suffix, "f.txt"};
    bool changed = false;
    options.whileRunning = [&](pid_t pid) {
      changed = WhileTheNewFileGrows(pid, box.path(), "f.txt", [&] {
        std::ofstream(box.HostPath("f.txt"), std::ios::app) << "appended\n";
      });
    };
    RunResult r = RunXlt(box, options);
    ASSERT_TRUE(changed) << "the run ended before its new file grew";
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "xlt: f.txt: changed while it was read; not replaced\n");
    std::map<std::string, std::string> expected = before.tree;
    expected["f.txt"] = "0644 " + text + "appended\n";
    const Snapshot after = Take(box.path());
    EXPECT_TRUE(after.tree == expected) << SnapshotDifference(expected, after.tree);
    EXPECT_EQ(after.metadata.at("other.txt"), before.metadata.at("other.txt"));
    EXPECT_NE(after.metadata.at("f.txt").find(" 1 links"), std::string::npos) << after.metadata.at("f.txt");
  }
}

// SIGTERM, SIGINT or SIGHUP at any moment of the run: once it has ended the file holds
// its old text or the whole new one, with all its metadata (-k), and no temporary file
// is left; with -i.bak the backup is there only beside the new text. The run ends by the
// signal, or had finished.
TEST(XltInPlace, ASignalAtAnyMomentLeavesTheOldFileOrTheWholeNewOne) {
  const std::string text = Text(24 << 20);
  const std::string translated = TabsToBlanks(text);
  // How long a whole run takes, the longest seen so far: the moments of the signals
  // sweep it from its start to a little past its end.
  std::chrono::microseconds whole{0};
  {
    Sandbox box;
    box.Write("f.txt", text);
    RunResult r = RunXlt(box, {"-T", "tab8", "--lines", "-k", "-i", "f.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    whole = r.elapsed;
  }
  std::mt19937 random(11);
  int old = 0, replaced = 0;
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  constexpr int kRounds = 24;
  for (int round = 0; round < kRounds; ++round) {
    Sandbox box;
    box.Write("f.txt", text);
    box.Write("other.txt", "o\to\n");
    GiveMetadata(box.HostPath("f.txt"));
    const Snapshot before = Take(box.path());
    RunOptions options;
    const bool backup = round % 2 == 1;
    options.args = {"-T", "tab8", "--lines", "-k", backup ? "-i.bak" : "-i", "f.txt"};
    options.killSignal = signals[round % 3];
    const double moment = (round + std::uniform_real_distribution<>(0, 1)(random)) / kRounds * 1.2;
    options.killAfter = std::chrono::microseconds(static_cast<int64_t>(moment * static_cast<double>(whole.count())));
    SCOPED_TRACE("round " + std::to_string(round) + (backup ? ", -i.bak" : "") + ", signal " + std::to_string(options.killSignal) + " after " +
                 std::to_string(options.killAfter->count()) + " µs");
    RunResult r = RunXlt(box, options);
    if (r.signal == 0) whole = std::max(whole, r.elapsed);
    EXPECT_TRUE(r.signal == options.killSignal || (r.signal == 0 && r.exitCode == 0))
        << "signal " << r.signal << ", status " << r.exitCode << ": " << r.err;
    const Snapshot after = Take(box.path());
    Snapshot expected = before;
    if (after.tree.contains("f.txt") && after.tree.at("f.txt") != before.tree.at("f.txt")) {
      expected.tree["f.txt"] = "0640 " + translated;
      if (backup) {
        expected.tree["f.txt.bak"] = before.tree.at("f.txt");
        expected.metadata["f.txt.bak"] = before.metadata.at("f.txt");
      }
      ++replaced;
    } else {
      ++old;
    }
    EXPECT_TRUE(after.tree == expected.tree) << SnapshotDifference(expected.tree, after.tree);
    EXPECT_TRUE(after.metadata == expected.metadata) << SnapshotDifference(expected.metadata, after.metadata);
  }
  std::cout << old << " runs stopped with the old text, " << replaced << " with the new one\n";
}

// Two runs on one file started together, one turning a into A and the other b into B:
// they take turns, and the file ends with both translations.
TEST(XltInPlace, TwoRunsOnOneFileTakeTurns) {
  std::mt19937 random(7);
  std::string text;
  for (int i = 0; text.size() < (1 << 20); ++i) text += "a banana, a bob " + std::to_string(i) + "\n";
  std::string both = text;
  for (char& c : both) c = c == 'a' ? 'A' : c == 'b' ? 'B' : c;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Sandbox box;
    box.Write("s.txt", text, 0600);
    box.Write("a.xlt", "97\n65\n");
    box.Write("b.xlt", "98\n66\n");
    const Snapshot before = Take(box.path());
    struct Run {
      const char* table;
      int delay;
      RunResult result;
    } runs[] = {{"a.xlt", static_cast<int>(random() % 8000), {}}, {"b.xlt", static_cast<int>(random() % 8000), {}}};
    std::vector<std::thread> threads;
    for (Run& run : runs) {
      threads.emplace_back([&box, &run] {
        std::this_thread::sleep_for(std::chrono::microseconds(run.delay));
        run.result = RunXlt(box, {"-T", run.table, "-i", "s.txt"});
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (const Run& run : runs) EXPECT_EQ(run.result.exitCode, 0) << run.table << ": " << run.result.err;
    std::map<std::string, std::string> expected = before.tree;
    expected["s.txt"] = "0600 " + both;
    EXPECT_TRUE(TreeSnapshot(box.path()) == expected) << SnapshotDifference(expected, TreeSnapshot(box.path()));
  }
}

// A run that finds another rewriting its file waits, and says for which process; a run
// on another file of the same directory never waits for it.
TEST(XltInPlace, ARunWaitsOnlyForARunOnItsOwnFile) {
  Sandbox box;
  box.Write("s.txt", Text(32 << 20, "x"));
  box.Write("other.txt", "other\ttext\n");
  box.Write("x.xlt", "120\n88\n");
  RunOptions first;
  first.args = {"-T", "x.xlt", "--bytes", "-i", "s.txt"};
  pid_t holder = 0;
  RunResult other, waiter;
  bool stopped = false;
  first.whileRunning = [&](pid_t pid) {
    holder = pid;
    stopped = WhileTheNewFileGrows(pid, box.path(), "s.txt", [&] {
      // While the first run is stopped.
      RunOptions options;
      options.args = {"-T", "tab8", "-i", "other.txt"};
      options.timeoutSeconds = 10;
      other = RunXlt(box, options);
      std::thread second([&] { waiter = RunXlt(box, {"-T", "tab8", "-i", "s.txt"}); });
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      kill(pid, SIGCONT);
      second.join();
    });
  };
  RunResult r = RunXlt(box, first);
  ASSERT_TRUE(stopped) << "the run ended before its new file grew";
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(other.exitCode, 0) << other.err;
  EXPECT_FALSE(other.timedOut);
  EXPECT_EQ(box.Read("other.txt"), "other        text\n");
  EXPECT_GE(waiter.elapsed, std::chrono::milliseconds(350)) << "the second run did not wait";
  EXPECT_EQ(waiter.exitCode, 0);
  EXPECT_EQ(waiter.err, "xlt: s.txt: waiting for process " + std::to_string(holder) + " (xlt), which is rewriting it\n");
  EXPECT_EQ(box.Read("s.txt"), TabsToBlanks(Text(32 << 20, "X")));
  EXPECT_EQ(NewFileSize(box.path(), "s.txt"), -1);
}

// A user who may rewrite a file but not give the new one its owner or group, as sed -i
// rewrites it, keeps the rest: the mode, less a set-ID bit that would then stand for
// another user or group, the ACL and the attributes.
TEST(XltInPlace, WhereTheGroupCannotBeKeptTheRestIs) {
  if (geteuid() != 0 || !e2e::UnprivilegedRunsPossible("xlt")) {
    GTEST_SKIP() << "needs root, to give the file a group that its user is not in";
  }
  Sandbox box;
  box.Write("shared/f.txt", "a\tb\n");
  box.Write("shared/g.txt", "c\td\n");
  chmod(box.path().c_str(), 0755);
  chmod(box.HostPath("shared").c_str(), 0777);
  const std::map<std::string, mode_t> modes = {{"f.txt", 0664}, {"g.txt", 02775}};
  std::map<std::string, std::string> acls, origins;
  for (const auto& [name, mode] : modes) {
    const std::string path = box.HostPath("shared/" + name);
    ASSERT_EQ(chown(path.c_str(), 65534, 0), 0);
    GiveMetadata(path, mode);
    ASSERT_EQ(chown(path.c_str(), 65534, 0), 0);  // after the owner GiveMetadata gives
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    acls[name] = e2e::Attribute(path, "system.posix_acl_access");
    origins[name] = e2e::Attribute(path, "user.origin");
  }
  RunOptions options;
  options.directory = "shared";
  options.unprivileged = true;
  options.args = {"-T", "tab8", "-i", "f.txt", "g.txt"};
  RunResult r = RunXlt(box, options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(box.Read("shared/f.txt"), "a        b\n");
  EXPECT_EQ(box.Read("shared/g.txt"), "c        d\n");
  for (const auto& [name, mode] : modes) {
    const std::string path = box.HostPath("shared/" + name);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode & 0777) << name;
    EXPECT_EQ(info.st_uid, 65534u) << name;
    EXPECT_EQ(e2e::Attribute(path, "system.posix_acl_access"), acls[name]) << name;
    EXPECT_EQ(e2e::Attribute(path, "user.origin"), origins[name]) << name;
  }
  EXPECT_EQ(NewFileSize(box.HostPath("shared"), "f.txt"), -1);
}
