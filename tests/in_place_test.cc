// A file translated in place on a machine shared with other users, other runs and other
// programs: a directory swapped meanwhile, an editor saving the file, a second run on the
// same file from another directory, a run stopped while it holds the file, metadata
// that cannot be kept. Each test compares every entry of its sandbox, bytes and
// metadata, before and after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness.h"

using e2e::Attribute;
using e2e::kFileFilters;
using e2e::kTabTable;
using e2e::kWorkFile;
using e2e::MetadataSnapshot;
using e2e::RunOptions;
using e2e::RunResult;
using e2e::Sandbox;
using e2e::TabsToBlanks;
using e2e::Tidy;
using e2e::TreeSnapshot;
using e2e::WaitUntil;

namespace {

// Numbered lines with tabs, of about the size given.
std::string Text(size_t size, std::string_view word = "text") {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) {
    text += "line " + std::to_string(i) + "\tof\t" + std::string(word) + "\r\n";
  }
  return text;
}

// The whole state of a sandbox: every entry's bytes and its metadata.
struct Snapshot {
  std::map<std::string, std::string> tree;
  std::map<std::string, std::string> metadata;
};

Snapshot Take(const Sandbox& box) { return {TreeSnapshot(box.path()), MetadataSnapshot(box.path())}; }

// Stops the program once its work file in the directory has grown, runs `meanwhile`,
// and lets it go on; false when the run ended before it could be stopped there.
bool WhileTheWorkFileGrows(pid_t pid, const std::string& workFile,
                           const std::function<void()>& meanwhile) {
  if (!WaitUntil([&] { return e2e::HostFileSize(workFile) > 0 || kill(pid, 0) != 0; }) ||
      e2e::HostFileSize(workFile) <= 0) {
    return false;
  }
  kill(pid, SIGSTOP);
  meanwhile();
  kill(pid, SIGCONT);
  return true;
}

}  // namespace

// The source's directory is held from the moment the run meets the name: renamed and
// swapped for a link to another directory during the run (as a user who owns the
// directory can), it is still where the translation goes, and the other directory is
// never written.
TEST(InPlace, ADirectorySwappedDuringTheRunDoesNotLeadTheCopyBackElsewhere) {
  for (const char* program : kFileFilters) {
    Sandbox box;
    const std::string theirs = Text(4 << 20, "theirs");
    box.Write("att/x/passwd", theirs);
    box.Write("rootonly/passwd", "root:x:0:0:root\r\n", 0600);
    box.Write("shared/" + std::string(program) + ".xlt", kTabTable);
    const Snapshot before = Take(box);
    RunOptions options;
    options.directory = "shared";
    options.args = {"..\\att\\x\\passwd", "..\\att\\x\\passwd", "/f"};
    bool swapped = false;
    options.whileRunning = [&](pid_t pid) {
      swapped = WhileTheWorkFileGrows(pid, box.HostPath("shared/" + kWorkFile), [&] {
        ASSERT_EQ(rename(box.HostPath("att/x").c_str(), box.HostPath("att/x.old").c_str()), 0);
        ASSERT_EQ(symlink("../rootonly", box.HostPath("att/x").c_str()), 0);
      });
    };
    RunResult r = box.Run(program, options);
    ASSERT_TRUE(swapped) << program << " ended before its work file grew";
    EXPECT_NE(Tidy(box, r.out).find("FILE ~\\att\\x\\passwd READY"), std::string::npos)
        << Tidy(box, r.out);
    std::map<std::string, std::string> expected = before.tree;
    expected.erase("att/x");
    expected.erase("att/x/passwd");
    expected["att/x"] = "<link to ../rootonly>";
    expected["att/x.old"] = "<dir>";
    expected["att/x.old/passwd"] = "0644 " + TabsToBlanks(theirs);
    EXPECT_TRUE(TreeSnapshot(box.path()) == expected) << program;
    const Snapshot after = Take(box);
    for (const char* untouched : {"rootonly", "rootonly/passwd", "shared/trline.xlt",
                                  "shared/trbyte.xlt"}) {
      if (!before.metadata.contains(untouched)) continue;
      EXPECT_EQ(after.metadata.at(untouched), before.metadata.at(untouched)) << untouched;
    }
  }
}

// An editor that saves the file (a new file renamed over it) while the run translates
// it: the run does not put its translation over the edit, and says where it is.
TEST(InPlace, ASourceSavedByAnotherProgramDuringTheRunIsNotReplaced) {
  for (const char* program : kFileFilters) {
    Sandbox box;
    const std::string text = Text(4 << 20);
    box.Write("e.txt", text);
    box.Write(std::string(program) + ".xlt", kTabTable);
    const std::string edit = "the edit\r\n";
    RunOptions options;
    options.args = {"e.txt", "e.txt", "/f"};
    bool saved = false;
    options.whileRunning = [&](pid_t pid) {
      saved = WhileTheWorkFileGrows(pid, box.HostPath(kWorkFile), [&] {
        box.Write("e.new", edit);
        ASSERT_EQ(rename(box.HostPath("e.new").c_str(), box.HostPath("e.txt").c_str()), 0);
      });
    };
    const Snapshot before = Take(box);
    RunResult r = box.Run(program, options);
    ASSERT_TRUE(saved) << program << " ended before its work file grew";
    EXPECT_EQ(Tidy(box, r.out),
              "\r\nSAME SOURCE AND DESTINATION ~\\e.txt\r\nFILE ~\\e.txt HAS CHANGED, NOT REPLACED\r\n"
              "THE TRANSLATION IS KEPT IN ~\\xltwrk$$.tmp\r\n\a")
        << program;
    std::map<std::string, std::string> expected = before.tree;
    expected["e.txt"] = "0644 " + edit;
    expected[kWorkFile] = "0600 " + TabsToBlanks(text);
    EXPECT_TRUE(TreeSnapshot(box.path()) == expected) << program;
  }
}

// Two in-place runs on one file from two directories, trline turning a into A and trbyte
// b into B, started within a few milliseconds of each other over many rounds: they take
// turns, so the file ends with both translations, its mode as it was, and both say READY.
TEST(InPlace, TwoRunsOnOneFileFromTwoDirectoriesTakeTurns) {
  std::mt19937 random(7);
  std::string text;
  for (int i = 0; text.size() < (1 << 20); ++i) text += "a banana, a bob " + std::to_string(i) + "\r\n";
  std::string both = text;
  for (char& c : both) c = c == 'a' ? 'A' : c == 'b' ? 'B' : c;
  for (int round = 0; round < 12; ++round) {
    Sandbox box;
    box.Write("s.txt", text, 0600);
    box.Write("x/trline.xlt", "97\r\n65\r\n");
    box.Write("y/trbyte.xlt", "98\r\n66\r\n");
    const Snapshot before = Take(box);
    struct Run {
      const char* program;
      const char* directory;
      int delay;
      RunResult result;
    } runs[] = {{"trline", "x", static_cast<int>(random() % 8000), {}},
                {"trbyte", "y", static_cast<int>(random() % 8000), {}}};
    std::vector<std::thread> threads;
    for (Run& run : runs) {
      threads.emplace_back([&box, &run] {
        std::this_thread::sleep_for(std::chrono::microseconds(run.delay));
        RunOptions options;
        options.directory = run.directory;
        options.args = {"..\\s.txt", "..\\s.txt", "/f"};
        run.result = box.Run(run.program, options);
      });
    }
    for (std::thread& thread : threads) thread.join();
    SCOPED_TRACE("round " + std::to_string(round));
    for (const Run& run : runs) {
      EXPECT_NE(Tidy(box, run.result.out).find("FILE ~\\s.txt READY"), std::string::npos)
          << run.program << ":\n" << Tidy(box, run.result.out);
    }
    std::map<std::string, std::string> expected = before.tree;
    expected["s.txt"] = "0600 " + both;
    EXPECT_TRUE(TreeSnapshot(box.path()) == expected);
  }
}

// A run that must wait for another says which process it waits for, and once its turn
// comes checks the source again: here the other run left it no text file.
TEST(InPlace, AWaitingRunNamesTheHolderAndChecksTheSourceAgain) {
  Sandbox box;
  box.Write("s.txt", Text(4 << 20, "x"));
  box.Write("x/trbyte.xlt", "120\r\n0\r\n");  // every x becomes a NUL
  box.Write("y/trline.xlt", kTabTable);
  RunOptions holder;
  holder.directory = "x";
  holder.args = {"..\\s.txt", "..\\s.txt", "/f"};
  pid_t holderPid = 0;
  RunResult waiter;
  bool stopped = false;
  holder.whileRunning = [&](pid_t pid) {
    holderPid = pid;
    stopped = WhileTheWorkFileGrows(pid, box.HostPath("x/" + kWorkFile), [&] {
      std::thread second([&] {
        RunOptions options;
        options.directory = "y";
        options.args = {"..\\s.txt", "..\\s.txt", "/f"};
        waiter = box.Run("trline", options);
      });
      // The holder stays stopped while the second run waits for it.
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      kill(pid, SIGCONT);
      second.join();
    });
  };
  RunResult first = box.Run("trbyte", holder);
  ASSERT_TRUE(stopped);
  EXPECT_NE(Tidy(box, first.out).find("FILE ~\\s.txt READY"), std::string::npos) << first.out;
  EXPECT_EQ(Tidy(box, waiter.out),
            "\r\nSAME SOURCE AND DESTINATION ~\\s.txt\r\nWAITING FOR ~\\s.txt, IN USE BY ANOTHER RUN "
            "(PROCESS " + std::to_string(holderPid) + " trbyte)\r\nFILE ~\\s.txt IS NOT A TEXT FILE\r\n\a");
  EXPECT_EQ(box.Read("s.txt").find('x'), std::string::npos) << "the first run's translation";
  EXPECT_FALSE(box.Exists("y/" + kWorkFile));
  EXPECT_FALSE(box.Exists("x/" + kWorkFile));
}

// Anyone's lock on this user's old work file is waited for, naming the process that holds
// it; trbyte reports the source as it is when its turn comes.
TEST(InPlace, AnyHolderOfTheWorkFileIsNamedAndTheReportIsOfTheSourceAsItIsThen) {
  Sandbox box;
  box.Write("a.bin", "abc");
  box.Write("trbyte.xlt", "97\r\n65 65\r\n");
  box.Write(kWorkFile, "left by a run", 0600);
  const int held = open(box.HostPath(kWorkFile).c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  RunOptions options;
  options.args = {"a.bin", "a.bin", "/f"};
  options.whileRunning = [&](pid_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    box.Write("a.bin", "aaaaa");  // changed while the run waits
    close(held);
  };
  RunResult r = box.Run("trbyte", options);
  std::string program;
  {
    std::ifstream comm("/proc/self/comm");
    std::getline(comm, program);
  }
  EXPECT_EQ(Tidy(box, r.out),
            "\r\nSAME SOURCE AND DESTINATION ~\\a.bin\r\nWAITING FOR ~\\xltwrk$$.tmp, IN USE BY ANOTHER "
            "RUN (PROCESS " + std::to_string(getpid()) + " " + program + ")\r\n"
            "SOURCE ~\\a.bin, SIZE 5 BYTES, <stamp>\r\nFILE ~\\a.bin READY, SIZE 10 BYTES, <stamp>\r\n"
            "\r\n DATE\r\n");
  EXPECT_EQ(box.Read("a.bin"), "AAAAAAAAAA");
  EXPECT_FALSE(box.Exists(kWorkFile));
}

// A directory that may be written and searched but not read, as the source's or as the
// current one: the run cannot open it to flush it, flushes the file system instead, and
// finishes.
TEST(InPlace, DirectoriesThatCannotBeReadDoNotStopTheRun) {
  if (!e2e::UnprivilegedRunsPossible()) GTEST_SKIP() << "the programs are out of an unprivileged user's reach";
  for (const char* program : kFileFilters) {
    Sandbox box;
    box.Write("srcdir/a.txt", "a\tb\r\n", 0666);
    box.Write("t.xlt", kTabTable, 0644);
    box.MakeDirectory("cwd");
    chmod(box.path().c_str(), 0755);
    chmod(box.HostPath("srcdir").c_str(), 0333);
    chmod(box.HostPath("cwd").c_str(), 0777);
    ASSERT_EQ(chown(box.HostPath("srcdir").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(box.HostPath("srcdir/a.txt").c_str(), 65534, 65534), 0);
    for (const char* directory : {"cwd", "srcdir"}) {
      RunOptions options;
      options.directory = directory;
      options.unprivileged = true;
      options.args = {std::string(directory) == "cwd" ? "..\\srcdir\\a.txt" : "a.txt",
                      std::string(directory) == "cwd" ? "..\\srcdir\\a.txt" : "a.txt",
                      "..\\t.xlt", "/f"};
      if (std::string(directory) == "srcdir") chmod(box.HostPath("srcdir").c_str(), 0333);
      RunResult r = box.Run(program, options);
      EXPECT_EQ(r.exitCode, 0) << program << " in " << directory << ": " << r.err;
      EXPECT_NE(Tidy(box, r.out).find("FILE ~\\srcdir\\a.txt READY"), std::string::npos)
          << program << " in " << directory << ":\n" << Tidy(box, r.out);
      EXPECT_EQ(box.Read("srcdir/a.txt"), TabsToBlanks("a\tb\r\n"));
      struct stat info;
      ASSERT_EQ(stat(box.HostPath("srcdir/a.txt").c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0666u);
      EXPECT_FALSE(box.Exists(std::string(directory) + "/" + kWorkFile));
    }
    chmod(box.HostPath("srcdir").c_str(), 0755);
  }
}

namespace {

// A file capability as the kernel stores it (revision 2): cap_net_raw, permitted and
// effective.
std::string NetRawCapability() {
  const uint32_t words[5] = {0x02000001, 1u << 13, 0, 0, 0};
  return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

}  // namespace

// The rewritten file is what it was but for its text, set-ID bits and file capabilities
// included, since they are given back after the data; where the run may not give the new
// file the old one's owner, the source is not replaced.
TEST(InPlace, TheRewrittenFileKeepsItsModeOwnerAndCapabilitiesOrIsNotRewritten) {
  const bool root = geteuid() == 0;
  const bool unprivileged = e2e::UnprivilegedRunsPossible();
  for (const char* program : kFileFilters) {
    if (root) {
      // Root rewrites another user's set-user-ID program with a capability.
      Sandbox box;
      box.Write("tool.txt", "a\tb\r\n", 0755);
      box.Write(std::string(program) + ".xlt", kTabTable);
      const std::string path = box.HostPath("tool.txt");
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
      ASSERT_EQ(chmod(path.c_str(), 04755), 0);
      const bool capabilities = setxattr(path.c_str(), "security.capability", NetRawCapability().data(),
                                         NetRawCapability().size(), 0) == 0;
      RunResult r = box.Run(program, {"tool.txt", "tool.txt", "/f"});
      EXPECT_NE(r.out.find(" READY"), std::string::npos) << Tidy(box, r.out);
      struct stat info;
      ASSERT_EQ(stat(path.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 04755u) << program;
      EXPECT_EQ(info.st_uid, 65534u);
      EXPECT_EQ(info.st_gid, 65534u);
      if (capabilities) {
        EXPECT_EQ(Attribute(path, "security.capability"), NetRawCapability()) << program;
      }
      EXPECT_EQ(box.Read("tool.txt"), TabsToBlanks("a\tb\r\n"));
    }
    if (!unprivileged) continue;
    {
      // A user's own set-user-ID file keeps the bit.
      Sandbox box;
      box.MakeDirectory("own");
      box.Write("own/tool.txt", "a\tb\r\n", 04755);
      box.Write("t.xlt", kTabTable);
      chmod(box.path().c_str(), 0755);
      ASSERT_EQ(chown(box.HostPath("own").c_str(), 65534, 65534), 0);
      ASSERT_EQ(chown(box.HostPath("own/tool.txt").c_str(), 65534, 65534), 0);
      ASSERT_EQ(chmod(box.HostPath("own/tool.txt").c_str(), 04755), 0);
      RunOptions options;
      options.directory = "own";
      options.unprivileged = true;
      options.args = {"tool.txt", "tool.txt", "..\\t.xlt", "/f"};
      RunResult r = box.Run(program, options);
      EXPECT_NE(r.out.find(" READY"), std::string::npos) << Tidy(box, r.out);
      struct stat info;
      ASSERT_EQ(stat(box.HostPath("own/tool.txt").c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 04755u) << program;
      EXPECT_EQ(info.st_uid, 65534u);
    }
    {
      // A user may rewrite another user's file in a directory both may write, but cannot
      // give the new file its owner: the file stays as it is.
      Sandbox box;
      box.Write("g/theirs.txt", "a\tb\r\n", 0666);
      box.Write("t.xlt", kTabTable);
      chmod(box.path().c_str(), 0755);
      chmod(box.HostPath("g").c_str(), 0777);
      const Snapshot before = Take(box);
      RunOptions options;
      options.directory = "g";
      options.unprivileged = true;
      options.args = {"theirs.txt", "theirs.txt", "..\\t.xlt", "/f"};
      RunResult r = box.Run(program, options);
      EXPECT_EQ(Tidy(box, r.out),
                "\r\nSAME SOURCE AND DESTINATION ~\\g\\theirs.txt\r\nTHE OWNER OF FILE ~\\g\\theirs.txt "
                "CANNOT BE KEPT\r\nFILE ~\\g\\theirs.txt IS UNCHANGED\r\nTHE TRANSLATION IS KEPT IN "
                "~\\g\\xltwrk$$.tmp\r\n\a")
          << program;
      const Snapshot after = Take(box);
      EXPECT_EQ(after.metadata.at("g/theirs.txt"), before.metadata.at("g/theirs.txt"));
      std::map<std::string, std::string> expected = before.tree;
      expected["g/" + kWorkFile] = "0600 " + TabsToBlanks("a\tb\r\n");
      EXPECT_TRUE(after.tree == expected) << program;
    }
  }
}

// The file rewritten in place is the one the user had but for its text: its mode, owner
// and group, its ACL and user attributes, the host's spelling of its name; a source that
// is a symbolic link stays one, and the file it leads to is what is translated.
TEST(InPlace, TheRewrittenFileKeepsWhatItWas) {
  const bool root = geteuid() == 0;
  for (const char* program : kFileFilters) {
    Sandbox box;
    box.Write(std::string(program) + ".xlt", kTabTable);
    box.Write("Private.TXT", "secret\ttext\r\n", 0600);
    const std::string path = box.HostPath("Private.TXT");
    if (root) {
      ASSERT_EQ(chown(path.c_str(), 1234, 5678), 0);
    }
    const bool userAttributes = setxattr(path.c_str(), "user.origin", "kept", 4, 0) == 0;
    const bool acl =
        std::system(("setfacl -m u:nobody:--- '" + path + "' 2>/dev/null").c_str()) == 0;
    const std::string aclBefore = Attribute(path, "system.posix_acl_access");
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    std::map<std::string, std::string> expected = TreeSnapshot(box.path());
    expected["Private.TXT"] = "0600 secret        text\r\n";

    RunResult r = box.Run(program, {"private.txt", "private.txt", "/f"});
    EXPECT_NE(r.out.find("FILE " + box.DosPrefix() + "private.txt READY"), std::string::npos)
        << r.out;
    EXPECT_EQ(TreeSnapshot(box.path()), expected) << program;
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << program;
    EXPECT_EQ(after.st_uid, before.st_uid) << program;
    EXPECT_EQ(after.st_gid, before.st_gid) << program;
    if (userAttributes) {
      EXPECT_EQ(Attribute(path, "user.origin"), "kept") << program;
    }
    if (acl) {
      EXPECT_EQ(Attribute(path, "system.posix_acl_access"), aclBefore) << program;
    }
    if (!userAttributes || !acl) {
      std::cout << "not checked here, the file system keeps no "
                << (!acl ? "ACLs" : "user attributes") << "\n";
    }

    box.Write("real/text.txt", "linked\ttext\r\n");
    ASSERT_EQ(symlink("real/text.txt", box.HostPath("link.txt").c_str()), 0);
    expected = TreeSnapshot(box.path());
    expected["real/text.txt"] = "0644 linked        text\r\n";
    RunResult linked = box.Run(program, {"link.txt", "link.txt", "/f"});
    EXPECT_NE(linked.out.find(" READY"), std::string::npos) << linked.out;
    EXPECT_EQ(TreeSnapshot(box.path()), expected) << program;  // the link is still a link
  }
}
