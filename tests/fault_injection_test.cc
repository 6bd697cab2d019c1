// Faults end to end: a full disk at each write of a run, in-place runs killed at random
// moments, a file system that refuses what a run needs, standard handles closed or full.
// After each, the user's files are as the programs promise: the source is intact, or the
// translation is complete in the destination or the work file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness.h"

using e2e::kFileFilters;
using e2e::kWorkFile;
using e2e::RunOptions;
using e2e::RunResult;
using e2e::Sandbox;
using e2e::TabsToBlanks;
using e2e::Tidy;
using e2e::TreeSnapshot;

namespace {

// A text of numbered lines with tabs; both file filters turn each tab into eight blanks.
std::string Source(size_t lines) {
  std::string text;
  for (size_t i = 0; i < lines; ++i) text += "line " + std::to_string(i) + "\tof\ttext\r\n";
  return text;
}

// A sandbox with the source a.txt and the tab table under both default names.
void WriteFixture(const Sandbox& box, const std::string& source) {
  box.Write("a.txt", source);
  box.Write("trline.xlt", e2e::kTabTable);
  box.Write("trbyte.xlt", e2e::kTabTable);
}

}  // namespace

// A file-size limit makes the disk full at any byte of the destination or the work file:
// within a block, at a block boundary, or with only the last partial block left for the
// close. The copy back cannot be made to fail this way alone (the work file is as large
// as the copy): files/work_file_test.cc fails it through the host interface.
TEST(FullDisk, AtEveryWriteTheSourceStaysAndTheTranslationIsWholeOrReported) {
  const std::string source = Source(1500);
  const std::string translated = TabsToBlanks(source);
  const size_t size = translated.size();
  const size_t fullBlocks = size / 4096 * 4096;
  ASSERT_NE(size, fullBlocks);
  const size_t limits[] = {0, 1, 4095, 4096, 4097, size / 2, fullBlocks - 1, fullBlocks,
                           size - 1, size};
  for (const char* program : kFileFilters) {
    for (bool inPlace : {false, true}) {
      for (size_t limit : limits) {
        Sandbox box;
        WriteFixture(box, source);
        RunOptions options;
        options.args = inPlace ? std::vector<std::string>{"a.txt", "a.txt", "/f"}
                               : std::vector<std::string>{"a.txt", "b.txt"};
        options.fileSizeLimit = static_cast<off_t>(limit);
        RunResult r = box.Run(program, options);
        const std::string written = inPlace ? kWorkFile : "b.txt";
        SCOPED_TRACE(std::string(program) + " writing " + written + " with room for " +
                     std::to_string(limit) + " of " + std::to_string(size) + " bytes");
        const std::string messages = Tidy(box, r.out);
        if (limit >= size) {
          EXPECT_NE(messages.find(" READY"), std::string::npos) << messages;
          EXPECT_EQ(box.Read(inPlace ? "a.txt" : "b.txt"), translated);
          EXPECT_FALSE(box.Exists(kWorkFile));
          continue;
        }
        EXPECT_EQ(box.Read("a.txt"), source);
        const std::string opening = inPlace ? "\r\nSAME SOURCE AND DESTINATION ~\\a.txt\r\n" : "\r\n";
        // In place, the last line says where the text is.
        const std::string closing = inPlace ? "FILE ~\\a.txt IS UNCHANGED\r\n" : "";
        if (std::string(program) == "trbyte") {
          // An incomplete block is the run-time error stop; what was written stays.
          EXPECT_EQ(r.exitCode, 101);
          EXPECT_TRUE(r.err.starts_with("Runtime error 101 at ")) << r.err;
          EXPECT_EQ(messages, opening + closing);
          EXPECT_TRUE(translated.starts_with(box.Read(written)));
        } else if (limit < fullBlocks) {
          EXPECT_EQ(r.exitCode, 0);
          EXPECT_EQ(messages, opening + "ERROR IN WRITING TO ~\\" + written +
                                  "\r\nTHE DISK IS FULL, FILE DISCARDED\r\n" + closing);
          EXPECT_FALSE(box.Exists(written));
        } else {
          // Only the last partial block was left for the close.
          EXPECT_EQ(r.exitCode, 0);
          EXPECT_EQ(messages, opening + "FAILED TO CLOSE ~\\" + written +
                                  " PROPERLY\r\nDISK FULL(?), FILE MAY BE TRUNCATED\r\n" + closing);
          EXPECT_EQ(box.Read(written), translated.substr(0, limit));
        }
      }
    }
  }
}

namespace {

// An in-place run whose work file grows 20 times as large as its source: lines of tabs,
// each tab becoming 25 blanks, so that copying the work file back takes about as long as
// translating. The source is made large enough that a run takes some 60 ms on this
// machine and build, up to a work file of 27 MB.
struct GrowingRun {
  std::string program;
  std::string source;
  std::string translated;
  std::chrono::microseconds duration{0};

  explicit GrowingRun(const char* name) : program(name) {
    for (size_t lines = 2048; duration < std::chrono::milliseconds(60) && lines <= (1 << 17);
         lines *= 2) {
      source.clear();
      translated.clear();
      for (size_t i = 0; i < lines; ++i) {
        source += std::to_string(i) + std::string(8, '\t') + "\r\n";
        translated += std::to_string(i) + std::string(200, ' ') + "\r\n";
      }
      Sandbox box;
      Write(box);
      RunResult r = box.Run(program, {"a.txt", "a.txt", "/f"});
      EXPECT_TRUE(box.Read("a.txt") == translated) << r.out;
      duration = r.elapsed;
    }
  }
  void Write(const Sandbox& box) const {
    box.Write("a.txt", source);
    std::string blanks;
    for (int i = 0; i < 25; ++i) blanks += "32 ";
    box.Write(program + ".xlt", "9\r\n" + blanks + "\r\n");
  }
  // The entries the run may leave besides the source and the table: the work file, and
  // after SIGKILL the new file under its temporary name.
  void CheckLeftovers(const Sandbox& box, int signal, const std::string& trace) const {
    for (const auto& [name, entry] : TreeSnapshot(box.path())) {
      if (name == "a.txt" || name == program + ".xlt") continue;
      if (name == kWorkFile) {
        EXPECT_TRUE(entry.starts_with("0600 ")) << trace << ": the work file is private";
        continue;
      }
      EXPECT_TRUE(signal == SIGKILL && e2e::IsNewFileOf(name, "a.txt"))
          << trace << " left " << name;
    }
  }
};

}  // namespace

// SIGKILL after a random delay, from the start of the program to past its end: the kill
// lands while the work file is written, while the new source is written and put in
// place, or after. The source holds the old text or the whole new one at every moment.
// Every other delay falls between the latest kill that found the old source and the
// earliest that found the new one, where the copy back is.
TEST(KilledInPlace, AtAnyMomentTheSourceHoldsTheOldTextOrTheWholeNewOne) {
  for (const char* program : kFileFilters) {
    const GrowingRun fixture(program);
    std::mt19937 random(std::string(program) == "trline" ? 1 : 2);
    const int64_t run = fixture.duration.count();
    int64_t oldUntil = 0, newFrom = run;  // microseconds
    std::map<std::string, int> phases;
    for (int trial = 0; trial < 16; ++trial) {
      Sandbox box;
      fixture.Write(box);
      RunOptions options;
      options.args = {"a.txt", "a.txt", "/f"};
      const int64_t delay =
          trial % 2 ? std::uniform_int_distribution<int64_t>(std::min(oldUntil, newFrom),
                                                             std::max(oldUntil, newFrom))(random)
                    : std::uniform_int_distribution<int64_t>(0, run * 6 / 5)(random);
      options.killAfter = std::chrono::microseconds(delay);
      RunResult r = box.Run(program, options);
      const std::string now = box.Read("a.txt");
      const bool workFileLeft = box.Exists(kWorkFile);
      const std::string trace = std::string(program) + " killed after " + std::to_string(delay) + " us";
      EXPECT_TRUE(now == fixture.source || now == fixture.translated)
          << trace << ": the source has " << now.size() << " bytes";
      fixture.CheckLeftovers(box, r.signal, trace);
      const std::string phase = r.signal != SIGKILL        ? "finished before the kill"
                                : now == fixture.source    ? (workFileLeft ? "translating or copying back" : "starting")
                                                           : (workFileLeft ? "deleting the work file" : "ending");
      ++phases[phase];
      if (now == fixture.source) oldUntil = std::max(oldUntil, delay);
      if (now == fixture.translated) newFrom = std::min(newFrom, delay);
    }
    std::cout << program << ", " << fixture.source.size() << " bytes, " << run / 1000
              << " ms a run, killed:";
    for (const auto& [phase, count] : phases) std::cout << " " << phase << " " << count << ";";
    std::cout << "\n";
  }
}

// SIGINT, SIGTERM, SIGHUP or SIGKILL once the work file is whole, at random moments of
// the copy back: the source holds the old text or the whole new one, a run ended by
// SIGINT, SIGTERM or SIGHUP leaves no new file beside it, and the next run with /f never
// destroys a whole copy: it finishes the translation.
TEST(InterruptedInPlace, TheCopyBackLeavesTheOldTextOrTheWholeNewOneAndTheNextRunFinishes) {
  for (const char* program : kFileFilters) {
    const GrowingRun fixture(program);
    std::mt19937 random(std::string(program) == "trline" ? 3 : 4);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
      std::map<std::string, int> outcomes;
      for (int trial = 0; trial < 4; ++trial) {
        Sandbox box;
        fixture.Write(box);
        RunOptions options;
        options.args = {"a.txt", "a.txt", "/f"};
        const auto delay = std::chrono::microseconds(random() % (fixture.duration.count() + 1));
        options.whileRunning = [&](pid_t pid) {
          // The copy back begins once the work file is whole.
          if (e2e::WaitUntil([&] {
                return e2e::HostFileSize(box.HostPath(kWorkFile)) ==
                           static_cast<off_t>(fixture.translated.size()) ||
                       kill(pid, 0) != 0;
              })) {
            std::this_thread::sleep_for(delay);
            kill(pid, signal);
          }
        };
        RunResult r = box.Run(program, options);
        const std::string trace = std::string(program) + " given signal " + std::to_string(signal) +
                                  " " + std::to_string(delay.count()) + " us into its copy back";
        const std::string now = box.Read("a.txt");
        EXPECT_TRUE(now == fixture.source || now == fixture.translated)
            << trace << ": the source has " << now.size() << " bytes";
        fixture.CheckLeftovers(box, r.signal, trace);
        if (r.signal == 0) {
          EXPECT_NE(r.out.find(" READY"), std::string::npos) << trace << r.out;
        } else {
          EXPECT_EQ(r.signal, signal) << trace;
        }
        ++outcomes[r.signal == 0 ? "finished" : now == fixture.source ? "undone" : "done"];

        RunResult next = box.Run(program, {"a.txt", "a.txt", "/f"});
        EXPECT_NE(next.out.find(" READY"), std::string::npos) << trace << ", then:\n" << next.out;
        EXPECT_TRUE(box.Read("a.txt") == fixture.translated) << trace << ", then the next run";
        EXPECT_FALSE(box.Exists(kWorkFile)) << trace << ", then the next run";
      }
      std::cout << program << ", signal " << signal << ":";
      for (const auto& [outcome, count] : outcomes) std::cout << " " << outcome << " " << count << ";";
      std::cout << "\n";
    }
  }
}

// A file that the run writes holds the disk space its bytes need, no more, at every
// moment: none is taken ahead of the writes, where a quota would count it and a run that
// is killed would leave it behind.
TEST(SpaceOnDisk, AFileWrittenHoldsNoMoreThanItsBytesEvenWhenTheRunIsKilled) {
  for (const char* program : kFileFilters) {
    Sandbox box;
    WriteFixture(box, Source(400'000));  // some 8 MB
    RunOptions options;
    options.args = {"a.txt", "b.txt"};
    options.whileRunning = [&](pid_t pid) {
      e2e::WaitUntil([&] { return e2e::HostFileSize(box.HostPath("b.txt")) > (2 << 20) || kill(pid, 0) != 0; });
      kill(pid, SIGKILL);
    };
    RunResult r = box.Run(program, options);
    struct stat info;
    ASSERT_EQ(stat(box.HostPath("b.txt").c_str(), &info), 0);
    EXPECT_EQ(r.signal, SIGKILL) << program << " ended before its output grew";
    // A file system may add a block or so of its own bookkeeping.
    EXPECT_LE(info.st_blocks * 512, info.st_size + (1 << 20))
        << program << ": " << info.st_blocks * 512 << " bytes held for " << info.st_size;
  }
}

// What the file system refuses: read-only files, a directory where a file is expected, a
// missing directory, and for an unprivileged user a file it may not read or a directory
// it may not write. Each refusal has its message and leaves every file as it was.
TEST(RefusingFileSystem, EachRefusalHasItsMessageAndLeavesEveryFileAsItWas) {
  const std::string source = Source(3);
  const std::string translated = TabsToBlanks(source);
  struct Case {
    const char* what;
    void (*setup)(const Sandbox&);
    std::vector<std::string> args;
    std::string messages;
    // Files the run leaves besides those it found, as TreeSnapshot shows them.
    std::map<std::string, std::string> made = {};
    bool unprivileged = false;
  } cases[] = {
      {"read-only destination", [](const Sandbox& b) { b.Write("ro.txt", "keep", 0444); },
       {"a.txt", "ro.txt", "/f"},
       "FILE ACCESS TO ~\\ro.txt DENIED\r\nFILE IS READ-ONLY OR DISK IS FULL\r\n"},
      {"read-only source in place", [](const Sandbox& b) { chmod(b.HostPath("a.txt").c_str(), 0444); },
       {"a.txt", "a.txt", "/f"},
       "SAME SOURCE AND DESTINATION ~\\a.txt\r\nFILE ~\\a.txt CANNOT BE REWRITTEN\r\nFILE ~\\a.txt IS UNCHANGED\r\n"
       "THE TRANSLATION IS KEPT IN ~\\xltwrk$$.tmp\r\n\a",
       {{kWorkFile, "0600 " + translated}}},
      {"read-only old work file", [](const Sandbox& b) { b.Write(kWorkFile, "old", 0444); },
       {"a.txt", "a.txt", "/f"},
       "SAME SOURCE AND DESTINATION ~\\a.txt\r\nFILE ACCESS TO ~\\xltwrk$$.tmp DENIED\r\n"
       "FILE IS READ-ONLY OR DISK IS FULL\r\n"},
      {"directory as source", [](const Sandbox& b) { b.MakeDirectory("sub"); },
       {"sub", "b.txt"}, "~\\sub IS A DIRECTORY\r\n\a"},
      {"directory as destination", [](const Sandbox& b) { b.MakeDirectory("sub"); },
       {"a.txt", "sub"}, "FILE ACCESS TO ~\\sub DENIED\r\nFILE IS READ-ONLY OR DISK IS FULL\r\n"},
      {"directory as work file", [](const Sandbox& b) { b.MakeDirectory(kWorkFile); },
       {"a.txt", "a.txt", "/f"},
       "SAME SOURCE AND DESTINATION ~\\a.txt\r\nFILE ACCESS TO ~\\xltwrk$$.tmp DENIED\r\n"
       "FILE IS READ-ONLY OR DISK IS FULL\r\n"},
      {"directory as table", [](const Sandbox& b) { b.MakeDirectory("sub"); },
       {"a.txt", "b.txt", "sub"}, "~\\sub IS A DIRECTORY\r\n"},
      {"missing directory of the source", [](const Sandbox&) {}, {"nodir\\a.txt", "b.txt"},
       "PATH ~\\nodir\\ NOT FOUND\r\n\a"},
      {"missing directory of the destination", [](const Sandbox&) {}, {"a.txt", "nodir\\b.txt"},
       "FILE ACCESS TO ~\\nodir\\b.txt DENIED\r\nSYSTEM RUN-TIME ERROR NUMBER 3\r\n"},
      {"missing directory of the table", [](const Sandbox&) {}, {"a.txt", "b.txt", "nodir\\t.xlt"},
       "PATH ~\\nodir\\ NOT FOUND\r\n"},
      {"unreadable source", [](const Sandbox& b) { b.Write("secret.txt", "x", 0); },
       {"secret.txt", "b.txt"},
       "FILE ~\\secret.txt IS NOT AVAILABLE\r\nSYSTEM RUN-TIME ERROR NUMBER 12\r\n\a", {}, true},
      {"unreadable table", [](const Sandbox& b) { b.Write("secret.xlt", "", 0); },
       {"a.txt", "b.txt", "secret.xlt"},
       "FILE ~\\secret.xlt IS NOT AVAILABLE\r\nSYSTEM RUN-TIME ERROR NUMBER 12\r\n", {}, true},
      {"destination of another user", [](const Sandbox& b) { b.Write("b.txt", "theirs"); },
       {"a.txt", "b.txt", "/f"},
       "FILE ACCESS TO ~\\b.txt DENIED\r\nFILE IS READ-ONLY OR DISK IS FULL\r\n", {}, true},
      {"directory not writable",
       [](const Sandbox& b) { chmod(b.path().c_str(), 0755); },
       {"a.txt", "b.txt"},
       "FILE ACCESS TO ~\\b.txt DENIED\r\nFILE IS READ-ONLY OR DISK IS FULL\r\n", {}, true},
      {"source in a directory not writable, in place",
       [](const Sandbox& b) {
         b.Write("locked/a.txt", Source(3), 0666);
         chmod(b.HostPath("locked").c_str(), 0755);
       },
       {"locked\\a.txt", "locked\\a.txt", "/f"},
       "SAME SOURCE AND DESTINATION ~\\locked\\a.txt\r\nFILE ~\\locked\\a.txt CANNOT BE "
       "REWRITTEN\r\nFILE ~\\locked\\a.txt IS UNCHANGED\r\nTHE TRANSLATION IS KEPT IN ~\\xltwrk$$.tmp\r\n\a",
       {{kWorkFile, "0600 " + translated}}, true},
  };
  const bool unprivilegedRuns = e2e::UnprivilegedRunsPossible();
  for (const char* program : kFileFilters) {
    for (const Case& c : cases) {
      if (c.unprivileged && !unprivilegedRuns) {
        std::cout << "not run, the programs are out of an unprivileged user's reach: " << c.what
                  << "\n";
        continue;
      }
      Sandbox box;
      WriteFixture(box, source);
      // The unprivileged user may work in the sandbox, unless the case takes that away.
      if (c.unprivileged) chmod(box.path().c_str(), 0777);
      c.setup(box);
      std::map<std::string, std::string> expected = TreeSnapshot(box.path());
      for (const auto& [name, content] : c.made) expected[name] = content;
      RunOptions options;
      options.args = c.args;
      options.unprivileged = c.unprivileged;
      RunResult r = box.Run(program, options);
      chmod(box.path().c_str(), 0700);
      EXPECT_EQ(r.exitCode, 0) << program << ": " << c.what;
      EXPECT_EQ(Tidy(box, r.out), "\r\n" + c.messages) << program << ": " << c.what;
      EXPECT_EQ(TreeSnapshot(box.path()), expected) << program << ": " << c.what;
    }
  }

  // trpipe opens nothing but its table: whatever keeps it from reading the table gives
  // one message, and no output.
  struct PipeCase {
    const char* what;
    std::string table;
    bool unprivileged;
  } pipeCases[] = {
      {"directory as table", "sub", false},
      {"missing directory of the table", "nodir\\t.xlt", false},
      {"unreadable table", "secret.xlt", true},
  };
  for (const PipeCase& c : pipeCases) {
    if (c.unprivileged && !unprivilegedRuns) continue;
    Sandbox box;
    box.MakeDirectory("sub");
    box.Write("secret.xlt", "9\r\n32\r\n", 0);
    chmod(box.path().c_str(), 0755);
    RunOptions options;
    options.args = {c.table};
    options.input = source;
    options.unprivileged = c.unprivileged;
    RunResult r = box.Run("trpipe", options);
    chmod(box.path().c_str(), 0700);
    EXPECT_EQ(r.exitCode, 0) << c.what;
    EXPECT_TRUE(e2e::WithShortPaths(box, r.err)
                    .ends_with("\r\nTRANSLATION TABLE ~\\" + c.table + " NOT FOUND\r\n\a"))
        << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

// Standard output closed or on a full device stops the run at its first message, before
// any file is touched; standard input closed stops it at the first question; standard
// error closed changes nothing. A file the run opens never takes the number of a closed
// handle.
TEST(StandardHandles, ClosedOrFullTheyStopTheRunOrChangeNothing) {
  const std::string source = Source(3);
  struct Case {
    const char* what;
    std::vector<int> closed;
    std::string outputFile;
    int exitCode;
    std::string error;  // how standard error begins
    std::string destination;  // "b.txt" afterwards; "keep" is there before
  } cases[] = {
      {"output closed", {1}, "", 6, "Runtime error 6 at ", "keep"},
      {"output full", {}, "/dev/full", 101, "Runtime error 101 at ", "keep"},
      {"input closed: OVERWRITE is not answered", {0}, "", 6, "Runtime error 6 at ", "keep"},
      {"error closed", {2}, "", 0, "", "translated"},
  };
  for (const char* program : kFileFilters) {
    for (const Case& c : cases) {
      Sandbox box;
      WriteFixture(box, source);
      box.Write("b.txt", "keep");
      RunOptions options;
      options.args = {"a.txt", "b.txt"};
      if (c.destination == "translated") options.args.push_back("/f");
      options.closedHandles = c.closed;
      options.outputFile = c.outputFile;
      RunResult r = box.Run(program, options);
      EXPECT_EQ(r.exitCode, c.exitCode) << program << ": " << c.what;
      EXPECT_TRUE(r.err.starts_with(c.error)) << program << ": " << c.what << ": " << r.err;
      EXPECT_EQ(box.Read("b.txt"), c.destination == "keep" ? "keep" : TabsToBlanks(source))
          << program << ": " << c.what;
      EXPECT_EQ(box.Read("a.txt"), source);
    }
  }

  // With its input closed, trline's first pause stops the run after 24 lines. It must not
  // read the source (which took descriptor 0 before) and go on with lines missing.
  Sandbox box;
  const std::string many = Source(2000);
  WriteFixture(box, many);
  RunOptions options;
  options.args = {"a.txt", "con", "/m"};
  options.closedHandles = {0};
  RunResult r = box.Run("trline", options);
  EXPECT_EQ(r.exitCode, 6);
  const std::string shown = TabsToBlanks(Source(24)) + "Runtime error 6 at ";
  EXPECT_TRUE(r.err.starts_with(shown)) << r.err.substr(0, 2000);

  // trpipe: a closed output is the run-time error stop at the first block; a closed
  // console loses only the messages.
  box.Write("t.xlt", e2e::kTabTable);
  options = {};
  options.args = {"t.xlt"};
  options.input = many;
  options.closedHandles = {1};
  r = box.Run("trpipe", options);
  EXPECT_EQ(r.exitCode, 6);
  EXPECT_NE(r.err.find("Runtime error 6 at "), std::string::npos) << r.err;
  options.closedHandles = {2};
  r = box.Run("trpipe", options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out == TabsToBlanks(many)) << r.out.size() << " bytes";
}
