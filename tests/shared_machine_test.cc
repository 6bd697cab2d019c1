// The work file on a machine shared with other runs and other users: runs in one
// directory take turns at it, a killed run holds up no other, and nothing another user
// planted at its name (a link, a hard link, a file others may write, a mount) is taken
// for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/harness.h"

using e2e::kFileFilters;
using e2e::kTabTable;
using e2e::kWorkFile;
using e2e::RunOptions;
using e2e::RunResult;
using e2e::Sandbox;
using e2e::TabsToBlanks;
using e2e::Tidy;
using e2e::TreeSnapshot;

namespace {


// Lines that name their file, with tabs that both file filters turn into eight blanks.
std::string Text(char file, size_t lines) {
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    text += file + std::to_string(i) + "\tof\t" + file + "\r\n";
  }
  return text;
}

constexpr size_t kLines = 20'000;

// One run of several started at once: an in-place run of trline or trbyte on its file.
struct CrowdRun {
  std::string name;
  char file;
  std::string program;
  RunOptions options;
  std::chrono::microseconds delay{0};
  RunResult result;
};

// A sandbox with the tab table under both default names and a text for each file, and an
// in-place run of each, by trline or trbyte at random, to start within `spread`.
std::vector<CrowdRun> Crowd(const Sandbox& box, std::string_view files, std::mt19937& random,
                            std::chrono::microseconds spread) {
  box.Write("trline.xlt", kTabTable);
  box.Write("trbyte.xlt", kTabTable);
  std::vector<CrowdRun> runs;
  for (char file : files) {
    CrowdRun run;
    run.file = file;
    run.name = std::string(1, file) + ".txt";
    box.Write(run.name, Text(file, kLines));
    run.program = kFileFilters[random() % 2];
    run.options.args = {run.name, run.name};
    run.delay = std::chrono::microseconds(random() % spread.count());
    runs.push_back(run);
  }
  return runs;
}

// Starts the runs together, each after its own delay, and waits for all of them.
void RunTogether(const Sandbox& box, std::vector<CrowdRun>& runs) {
  std::vector<std::thread> threads;
  for (CrowdRun& run : runs) {
    threads.emplace_back([&box, &run] {
      std::this_thread::sleep_for(run.delay);
      run.result = box.Run(run.program, run.options);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

// Four in-place runs in one directory, trline and trbyte mixed, started within a few
// milliseconds of each other: each file ends with its own whole translation, every run
// says READY, and no work file is left.
TEST(ConcurrentRuns, FourInPlaceRunsInOneDirectoryEachKeepTheirOwnText) {
  std::mt19937 random(13);
  int waits = 0;
  for (int round = 0; round < 8; ++round) {
    Sandbox box;
    std::vector<CrowdRun> runs = Crowd(box, "abcd", random, std::chrono::milliseconds(20));
    for (CrowdRun& run : runs) run.options.args.push_back("/f");
    std::map<std::string, std::string> expected = TreeSnapshot(box.path());
    for (const CrowdRun& run : runs) expected[run.name] = "0644 " + TabsToBlanks(Text(run.file, kLines));
    RunTogether(box, runs);
    EXPECT_TRUE(TreeSnapshot(box.path()) == expected) << "round " << round;
    for (const CrowdRun& run : runs) {
      const RunResult& r = run.result;
      SCOPED_TRACE("round " + std::to_string(round) + ", " + run.program + " " + run.name);
      EXPECT_FALSE(r.timedOut);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_NE(r.out.find("FILE " + box.DosPrefix() + run.name + " READY"), std::string::npos)
          << r.out;
      EXPECT_EQ(r.out.find("ALREADY EXISTS"), std::string::npos) << r.out;
      // A run waits for the work file, which its holder, a process of the crowd, has.
      if (r.out.find("WAITING FOR " + box.DosPrefix() + kWorkFile + ", IN USE BY ANOTHER RUN (PROCESS ") !=
          std::string::npos) {
        ++waits;
      }
      EXPECT_TRUE(box.Read(run.name) == TabsToBlanks(Text(run.file, kLines)));
    }
    EXPECT_FALSE(box.Exists(kWorkFile));
  }
  EXPECT_GT(waits, 0) << "no run ever had to wait: the runs did not overlap";
}

// One run of the crowd is killed at a random moment: its lock goes with it, and the others
// never wait for good. Without /f a later run asks before it overwrites the work file the
// killed run left, and is told no here, so that the killed run's text survives: its source
// holds the old text or the new, or its work file the whole new one.
TEST(ConcurrentRuns, AKilledRunNeverHoldsUpTheOthers) {
  std::mt19937 random(31);
  for (int round = 0; round < 8; ++round) {
    Sandbox box;
    std::vector<CrowdRun> runs = Crowd(box, "abc", random, std::chrono::milliseconds(10));
    for (CrowdRun& run : runs) run.options.input = "y\nn\n";
    runs[0].options.killAfter = std::chrono::microseconds(random() % 60'000);
    const std::map<std::string, std::string> before = TreeSnapshot(box.path());
    RunTogether(box, runs);
    // Nothing but the runs' own files and the work file changed.
    std::map<std::string, std::string> after = TreeSnapshot(box.path()), others = before;
    for (const CrowdRun& run : runs) after.erase(run.name), others.erase(run.name);
    after.erase(kWorkFile);
    // A run killed in its copy back may leave its new file under its temporary name.
    std::erase_if(after, [&](const auto& entry) {
      return runs[0].result.signal == SIGKILL && e2e::IsNewFileOf(entry.first, "a.txt");
    });
    EXPECT_EQ(after, others) << "round " << round;
    SCOPED_TRACE("round " + std::to_string(round));
    for (const CrowdRun& run : runs) EXPECT_FALSE(run.result.timedOut);

    const std::string killed = box.Read("a.txt");
    const std::string whole = TabsToBlanks(Text('a', kLines));
    if (runs[0].result.signal == SIGKILL) {
      EXPECT_TRUE(killed == Text('a', kLines) || killed == whole || box.Read(kWorkFile) == whole)
          << "killed after " << runs[0].options.killAfter->count() << " us";
    } else {
      EXPECT_EQ(killed, whole);
    }
    for (size_t i = 1; i < runs.size(); ++i) {
      const CrowdRun& run = runs[i];
      if (run.result.out.find(" ALREADY EXISTS\r\n") != std::string::npos) {
        EXPECT_EQ(box.Read(run.name), Text(run.file, kLines)) << run.name;
      } else {
        EXPECT_NE(run.result.out.find(" READY"), std::string::npos) << run.result.out;
        EXPECT_EQ(box.Read(run.name), TabsToBlanks(Text(run.file, kLines))) << run.name;
      }
    }
    // A work file left behind is the killed run's, private to its owner.
    struct stat info;
    if (stat(box.HostPath(kWorkFile).c_str(), &info) == 0) {
      EXPECT_EQ(runs[0].result.signal, SIGKILL);
      EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
  }
}

// A link planted at the work file's name is refused, never followed: the file it leads
// to, the link itself and the source stay as they were.
TEST(WorkFile, ALinkPlantedAtItsNameIsNeverFollowed) {
  for (const char* program : kFileFilters) {
    for (const char* target : {"../victim/important.cfg", "../victim/missing.cfg"}) {
      Sandbox box;
      box.Write("victim/important.cfg", "setting = 1\r\n");
      box.Write("work/a.txt", "a\tb\r\n");
      box.Write(std::string("work/") + program + ".xlt", kTabTable);
      ASSERT_EQ(symlink(target, box.HostPath("work/" + kWorkFile).c_str()), 0);
      const std::map<std::string, std::string> before = TreeSnapshot(box.path());
      RunOptions options;
      options.directory = "work";
      options.args = {"a.txt", "a.txt", "/f"};
      RunResult r = box.Run(program, options);
      EXPECT_EQ(Tidy(box, r.out),
                "\r\nSAME SOURCE AND DESTINATION ~\\work\\a.txt\r\nFILE ACCESS TO "
                "~\\work\\xltwrk$$.tmp DENIED\r\nSYSTEM RUN-TIME ERROR NUMBER 12\r\n")
          << program << " " << target;
      EXPECT_EQ(TreeSnapshot(box.path()), before) << program << " " << target;
    }
  }
}

namespace {

// A shared directory as /tmp is one (sticky, anyone may write), where another user has
// put something at the work file's name before the run.
struct PlantedWorkFile {
  const char* what;
  bool needsRoot;
  void (*plant)(const Sandbox& box, const std::string& name);
};

constexpr uid_t kOtherUser = 65534;

}  // namespace

// Whatever stands at the work file's name and is not this user's own old work file (a
// hard link to another user's file, a file others may write, one another process holds
// locked, a file mounted over the name) is refused and left alone: the translation of
// the source goes nowhere, and nothing waits.
TEST(WorkFile, AFileAnotherUserPlantedAtItsNameIsRefusedAndLeftAlone) {
  const bool root = geteuid() == 0;
  const PlantedWorkFile cases[] = {
      {"a hard link to a file of another user", true,
       [](const Sandbox& box, const std::string& name) {
         box.Write("att/loot", "x", 0600);
         ASSERT_EQ(chown(box.HostPath("att/loot").c_str(), kOtherUser, kOtherUser), 0);
         ASSERT_EQ(link(box.HostPath("att/loot").c_str(), name.c_str()), 0);
       }},
      {"a hard link to a file of this user", false,
       [](const Sandbox& box, const std::string& name) {
         box.Write("att/loot", "x", 0600);
         ASSERT_EQ(link(box.HostPath("att/loot").c_str(), name.c_str()), 0);
       }},
      {"a file of another user that anyone may write", true,
       [](const Sandbox& box, const std::string& name) {
         box.Write("shared/" + kWorkFile, "ATTACKER CONTENT\r\n", 0666);
         ASSERT_EQ(chown(name.c_str(), kOtherUser, kOtherUser), 0);
         ASSERT_EQ(chmod(name.c_str(), 0666), 0);
       }},
      {"a file of this user that others may read", false,
       [](const Sandbox& box, const std::string&) { box.Write("shared/" + kWorkFile, "old", 0644); }},
      {"a file of another user, held locked", true,
       [](const Sandbox& box, const std::string& name) {
         box.Write("shared/" + kWorkFile, "", 0600);
         ASSERT_EQ(chown(name.c_str(), kOtherUser, kOtherUser), 0);
         static int held = -1;
         if (held >= 0) close(held);
         held = open(name.c_str(), O_RDONLY);
         ASSERT_EQ(flock(held, LOCK_EX), 0);
       }},
      {"a file mounted over the name", true,
       [](const Sandbox& box, const std::string& name) {
         box.Write("other/keep.txt", "keep this\r\n", 0600);
         box.Write("shared/" + kWorkFile, "", 0600);
         if (mount(box.HostPath("other/keep.txt").c_str(), name.c_str(), nullptr, MS_BIND, nullptr) != 0) {
           GTEST_SKIP() << "no bind mount here";
         }
       }},
  };
  for (const char* program : kFileFilters) {
    for (const PlantedWorkFile& c : cases) {
      if (c.needsRoot && !root) continue;
      Sandbox box;
      box.Write("v/s.txt", "my secret banana\r\n", 0600);
      box.Write("t.xlt", "97\r\n65\r\n");
      box.MakeDirectory("shared");
      ASSERT_EQ(chmod(box.HostPath("shared").c_str(), 01777), 0);
      const std::string name = box.HostPath("shared/" + kWorkFile);
      c.plant(box, name);
      if (testing::Test::IsSkipped()) return;
      const std::map<std::string, std::string> tree = TreeSnapshot(box.path());
      const std::map<std::string, std::string> metadata = e2e::MetadataSnapshot(box.path());
      RunOptions options;
      options.directory = "shared";
      options.args = {"..\\v\\s.txt", "..\\v\\s.txt", "..\\t.xlt", "/f"};
      options.timeoutSeconds = 10;
      RunResult r = box.Run(program, options);
      const std::map<std::string, std::string> treeAfter = TreeSnapshot(box.path());
      const std::map<std::string, std::string> metadataAfter = e2e::MetadataSnapshot(box.path());
      umount(name.c_str());
      EXPECT_FALSE(r.timedOut) << program << ": " << c.what;
      EXPECT_EQ(Tidy(box, r.out),
                "\r\nSAME SOURCE AND DESTINATION ~\\v\\s.txt\r\nFILE ACCESS TO ~\\shared\\xltwrk$$.tmp "
                "DENIED\r\nSYSTEM RUN-TIME ERROR NUMBER 12\r\n")
          << program << ": " << c.what;
      EXPECT_EQ(treeAfter, tree) << program << ": " << c.what;
      EXPECT_EQ(metadataAfter, metadata) << program << ": " << c.what;
    }
  }
}
