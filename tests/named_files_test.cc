// A run changes only the file it names: other spellings of a name, cut paths, a lost
// working directory, FIFOs, devices reached by a path, descriptors, dangling links and
// the standard handles are never taken for it. Every test compares every entry of its
// sandbox before and after the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/harness.h"

using e2e::kFileFilters;
using e2e::kTabTable;
using e2e::RunOptions;
using e2e::RunResult;
using e2e::Sandbox;
using e2e::TabsToBlanks;
using e2e::Tidy;
using e2e::TreeSnapshot;

namespace {

// The snapshot entry of a file with the mode the tests create files with.
std::string Entry(const std::string& content) { return "0644 " + content; }

// The file modes below do not depend on the umask the tests were started with.
class NamedFiles : public testing::Test {
 protected:
  void SetUp() override { previous_ = umask(022); }
  void TearDown() override { umask(previous_); }

 private:
  mode_t previous_ = 022;
};

}  // namespace

// A table of spellings for the source, the destination, the table and the working
// directory: the exact spelling, the one other, two variants, neither exact.
TEST_F(NamedFiles, EachNameLeadsToTheOneEntryItsSpellingBindsAndNoOther) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::string directory;
    std::vector<std::string> args;
    std::map<std::string, std::string> changes;  // what the run makes of the files
  } cases[] = {
      {"in place, the exact one of three spellings",
       {{"Notes.txt", "other\r\n"}, {"NOTES.TXT", "third\r\n"}, {"notes.txt", "a\tb\r\n"}},
       "",
       {"notes.txt", "notes.txt", "t.xlt", "/f"},
       {{"notes.txt", Entry(TabsToBlanks("a\tb\r\n"))}}},
      {"in place, the one other spelling, which the new file keeps",
       {{"README.TXT", "a\tb\r\n"}},
       "",
       {"readme.txt", "readme.txt", "t.xlt", "/f"},
       {{"README.TXT", Entry(TabsToBlanks("a\tb\r\n"))}}},
      {"a source beside its twin",
       {{"README.TXT", "upper\t\r\n"}, {"readme.txt", "lower\t\r\n"}},
       "",
       {"README.TXT", "out.txt", "t.xlt"},
       {{"out.txt", Entry(TabsToBlanks("upper\t\r\n"))}}},
      {"a source with neither spelling exact: the first in byte order",
       {{"README.TXT", "upper\t\r\n"}, {"readme.txt", "lower\t\r\n"}},
       "",
       {"ReadMe.Txt", "out.txt", "t.xlt"},
       {{"out.txt", Entry(TabsToBlanks("upper\t\r\n"))}}},
      {"a destination in another case keeps its spelling",
       {{"a.txt", "a\tb\r\n"}, {"OUT.TXT", "old\r\n"}},
       "",
       {"a.txt", "out.txt", "t.xlt", "/f"},
       {{"OUT.TXT", Entry(TabsToBlanks("a\tb\r\n"))}}},
      {"a destination beside its twin",
       {{"a.txt", "a\tb\r\n"}, {"Out.txt", "mixed\r\n"}, {"out.txt", "lower\r\n"}},
       "",
       {"a.txt", "out.txt", "t.xlt", "/f"},
       {{"out.txt", Entry(TabsToBlanks("a\tb\r\n"))}}},
      {"a table beside its twin",
       {{"a.txt", "a\tb\r\n"}, {"T.XLT", kTabTable}, {"t.xlt", "9\r\n35\r\n"}},
       "",
       {"a.txt", "out.txt", "T.XLT"},
       {{"out.txt", Entry(TabsToBlanks("a\tb\r\n"))}}},
      {"a working directory beside its twin",
       {{"Work/a.txt", "upper\t\r\n"}, {"work/a.txt", "lower\t\r\n"}, {"Work/t.xlt", kTabTable},
        {"work/t.xlt", kTabTable}},
       "Work",
       {"a.txt", "a.txt", "t.xlt", "/f"},
       {{"Work/a.txt", Entry(TabsToBlanks("upper\t\r\n"))}}},
  };
  for (const char* program : kFileFilters) {
    for (const Case& c : cases) {
      Sandbox box;
      if (!c.files.contains("T.XLT") && c.directory.empty()) box.Write("t.xlt", kTabTable);
      for (const auto& [name, content] : c.files) box.Write(name, content);
      std::map<std::string, std::string> expected = TreeSnapshot(box.path());
      for (const auto& [name, entry] : c.changes) expected[name] = entry;
      RunOptions options;
      options.args = c.args;
      options.directory = c.directory;
      RunResult r = box.Run(program, options);
      EXPECT_NE(r.out.find(" READY"), std::string::npos) << program << ", " << c.what << ":\n"
                                                         << r.out;
      EXPECT_EQ(TreeSnapshot(box.path()), expected) << program << ", " << c.what;
    }
  }
}

// A full path that does not fit in 255 characters is never cut and used: in a working
// directory of 250 characters "notes.txt" would be cut to "note", a file beside it. A
// name typed longer than 255 characters is not cut into another one either.
TEST_F(NamedFiles, ANameThatDoesNotFitIsAPathNotFoundAndNeverCut) {
  for (const char* program : kFileFilters) {
    Sandbox box;
    box.Write("t.xlt", kTabTable);
    const std::string table = box.DosPrefix().substr(2) + "t.xlt";  // from the root
    std::string deep = ".";
    size_t length = box.DosPrefix().size() - 1;  // the sandbox's DOS path, no backslash
    while (length + 9 <= 250) {
      deep += "/dddddddd";
      length += 9;
    }
    deep += "/" + std::string(250 - length - 1, 'e');
    box.Write(deep + "/note", "cut\t\r\n");
    box.Write(deep + "/notes.txt", "named\t\r\n");
    // Typed, this name is a.txt; cut to 255 characters it would be b.txt.
    std::string typed;
    while (typed.size() < 250) typed += "x\\..\\";
    typed += "b.txt\\..\\a.txt";
    box.Write("a.txt", "a\t\r\n");
    box.Write("b.txt", "b\t\r\n");
    const std::map<std::string, std::string> before = TreeSnapshot(box.path());

    RunOptions inDeep;
    inDeep.directory = deep;
    inDeep.args = {"notes.txt", "notes.txt", table, "/f"};
    RunResult r = box.Run(program, inDeep);
    EXPECT_NE(r.out.find(" NOT FOUND\r\n"), std::string::npos) << program << ":\n" << r.out;
    EXPECT_EQ(r.out.find("READY"), std::string::npos) << r.out;

    RunResult cut = box.Run(program, {typed, "out.txt", "t.xlt"});
    EXPECT_NE(cut.out.find(" NOT FOUND\r\n"), std::string::npos) << program << ":\n" << cut.out;
    EXPECT_EQ(TreeSnapshot(box.path()), before) << program;
  }
}

// In a working directory that has been removed, relative names fail as paths not found;
// they never fall back to the root.
TEST_F(NamedFiles, ARemovedWorkingDirectoryMakesRelativeNamesPathsNotFound) {
  for (const char* program : kFileFilters) {
    Sandbox box;
    box.Write("t.xlt", kTabTable);
    box.MakeDirectory("d");
    const std::map<std::string, std::string> before = TreeSnapshot(box.path());
    RunOptions options;
    options.directory = "d";
    options.removeDirectory = true;
    options.args = {"xlt-zz.txt", "xlt-zz.txt", box.DosPrefix().substr(2) + "t.xlt", "/f"};
    RunResult r = box.Run(program, options);
    EXPECT_EQ(Tidy(box, r.out), "\r\nPATH ~\\d\\ NOT FOUND\r\n\a") << program;
    std::map<std::string, std::string> expected = before;
    expected.erase("d");  // removed before the program started
    EXPECT_EQ(TreeSnapshot(box.path()), expected) << program;
    struct stat info;
    EXPECT_NE(lstat("/xlt-zz.txt", &info), 0);
  }
}

// A FIFO, a socket or a device node reached by a path is no file: it is refused at once,
// for reading and for writing, and no probe waits on it. Devices are reached by their DOS
// names only.
TEST_F(NamedFiles, FifosAndDeviceNodesByPathAreRefusedWithoutWaiting) {
  const std::string notAvailable = "IS NOT AVAILABLE\r\nSYSTEM RUN-TIME ERROR NUMBER 12\r\n";
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string messages;
  } cases[] = {
      {"trline", {"fifo.txt", "b.txt", "t.xlt"}, "FILE ~\\fifo.txt " + notAvailable + "\a"},
      {"trbyte", {"fifo.txt", "b.txt", "t.xlt"}, "FILE ~\\fifo.txt " + notAvailable + "\a"},
      {"trline", {"a.txt", "fifo.txt", "t.xlt"},
       "FILE ACCESS TO ~\\fifo.txt DENIED\r\nSYSTEM RUN-TIME ERROR NUMBER 12\r\n"},
      {"trbyte", {"a.txt", "fifo.txt", "t.xlt", "/f"},
       "FILE ACCESS TO ~\\fifo.txt DENIED\r\nSYSTEM RUN-TIME ERROR NUMBER 12\r\n"},
      {"trline", {"a.txt", "b.txt", "\\dev\\zero"}, "FILE c:\\dev\\zero " + notAvailable},
      {"trbyte", {"a.txt", "b.txt", "\\dev\\zero"}, "FILE c:\\dev\\zero " + notAvailable},
      {"trbyte", {"\\dev\\zero", "b.txt", "t.xlt"}, "FILE c:\\dev\\zero " + notAvailable + "\a"},
      {"trline", {"a.txt", "\\dev\\null", "t.xlt", "/f"},
       "FILE ACCESS TO c:\\dev\\null DENIED\r\nSYSTEM RUN-TIME ERROR NUMBER 12\r\n"},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.Write("a.txt", "a\tb\r\n");
    box.Write("t.xlt", kTabTable);
    ASSERT_EQ(mkfifo(box.HostPath("fifo.txt").c_str(), 0644), 0);
    const std::map<std::string, std::string> before = TreeSnapshot(box.path());
    RunOptions options;
    options.args = c.args;
    options.timeoutSeconds = 5;
    RunResult r = box.Run(c.program, options);
    ASSERT_FALSE(r.timedOut) << c.program << " waits on " << testing::PrintToString(c.args);
    EXPECT_EQ(Tidy(box, r.out), "\r\n" + c.messages) << c.program << testing::PrintToString(c.args);
    EXPECT_EQ(TreeSnapshot(box.path()), before);
  }

  Sandbox box;
  RunOptions pipe;
  pipe.args = {"\\dev\\zero"};
  pipe.input = "data\n";
  pipe.timeoutSeconds = 5;
  RunResult r = box.Run("trpipe", pipe);
  ASSERT_FALSE(r.timedOut);
  EXPECT_NE(r.err.find("TRANSLATION TABLE c:\\dev\\zero NOT FOUND\r\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// A destination that reaches the source through a descriptor (`7<v.txt`) is the source:
// it takes the same-source road, and is never truncated before the comparison.
TEST_F(NamedFiles, ADestinationThroughADescriptorIsTheSource) {
  for (const char* program : kFileFilters) {
    for (const char* destination : {"\\dev\\fd\\7", "\\proc\\self\\fd\\7"}) {
      Sandbox box;
      box.Write("v.txt", "keep\tthis\r\n");
      box.Write("t.xlt", kTabTable);
      const std::map<std::string, std::string> before = TreeSnapshot(box.path());
      RunOptions options;
      options.args = {"v.txt", destination, "t.xlt"};
      options.input = "n\n";
      options.filesOnDescriptors = {{7, box.HostPath("v.txt")}};
      RunResult r = box.Run(program, options);
      EXPECT_EQ(Tidy(box, r.out),
                "\r\nSAME SOURCE AND DESTINATION ~\\v.txt\r\nIS THIS ACCEPTABLE TO YOU (N,y)? ")
          << program << " " << destination;
      EXPECT_EQ(TreeSnapshot(box.path()), before) << program << " " << destination;
    }
  }
}

// A symbolic link that leads nowhere is no destination: its target is not created.
TEST_F(NamedFiles, ADanglingLinkIsNoDestination) {
  for (const char* program : kFileFilters) {
    Sandbox box;
    box.Write("a.txt", "a\tb\r\n");
    box.Write("t.xlt", kTabTable);
    box.MakeDirectory("elsewhere");
    ASSERT_EQ(symlink("elsewhere/victim.txt", box.HostPath("d.txt").c_str()), 0);
    const std::map<std::string, std::string> before = TreeSnapshot(box.path());
    RunResult r = box.Run(program, {"a.txt", "d.txt", "t.xlt", "/f"});
    EXPECT_EQ(Tidy(box, r.out),
              "\r\nFILE ACCESS TO ~\\d.txt DENIED\r\nSYSTEM RUN-TIME ERROR NUMBER 12\r\n")
        << program;
    EXPECT_EQ(TreeSnapshot(box.path()), before) << program;
  }
}

// Standard output carries the messages of trline and trbyte and the data of trpipe; it is
// never also a file that the run reads or writes.
TEST_F(NamedFiles, StandardOutputIsNeverAlsoTheDataFile) {
  for (const char* program : kFileFilters) {
    struct Case {
      std::vector<std::string> args;
      bool append;
      std::string stdoutFile;
      std::string role;
    } cases[] = {
        {{"a.txt", "b.txt", "t.xlt"}, false, "b.txt", "DESTINATION"},
        {{"a.txt", "a.txt", "t.xlt", "/f"}, true, "a.txt", "SOURCE"},
        {{"A.TXT", "b.txt", "t.xlt"}, true, "a.txt", "SOURCE"},
    };
    for (const Case& c : cases) {
      Sandbox box;
      box.Write("a.txt", "a\tb\r\n");
      box.Write("b.txt", "");
      box.Write("t.xlt", kTabTable);
      RunOptions options;
      options.args = c.args;
      options.outputFile = box.HostPath(c.stdoutFile);
      options.appendOutput = c.append;
      std::map<std::string, std::string> expected = TreeSnapshot(box.path());
      const std::string kept = c.append ? box.Read(c.stdoutFile) : "";
      RunResult r = box.Run(program, options);
      EXPECT_EQ(e2e::WithShortPaths(box, r.err),
                "STANDARD OUTPUT IS THE " + c.role + " FILE ~\\" + c.stdoutFile + "\r\n")
          << program;
      // The banner is all that reached the file.
      const std::string now = box.Read(c.stdoutFile);
      ASSERT_TRUE(now.starts_with(kept)) << program;
      const std::string written = now.substr(kept.size());
      EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2) << program << ": " << written;
      expected[c.stdoutFile] = Entry(now);
      EXPECT_EQ(TreeSnapshot(box.path()), expected) << program;
    }
  }

  for (bool append : {true, false}) {
    Sandbox box;
    box.Write("f.txt", "fox\n");
    box.Write("t.xlt", "102 111 120\r\n119 111 108 102\r\n");
    RunOptions options;
    options.args = {"t.xlt"};
    options.inputFile = box.HostPath("f.txt");
    options.outputFile = box.HostPath("f.txt");
    options.appendOutput = append;
    options.timeoutSeconds = 10;
    RunResult r = box.Run("trpipe", options);
    ASSERT_FALSE(r.timedOut);
    EXPECT_NE(r.err.find("THE OUTPUT IS THE INPUT FILE\r\n"), std::string::npos) << r.err;
    EXPECT_EQ(box.Read("f.txt"), append ? "fox\n" : "");
  }
}

// trpipe searches only the directories that PATH names: a directory whose name holds ";"
// is left out, not split into others.
TEST_F(NamedFiles, ThePathIsSearchedOnlyInTheDirectoriesItNames) {
  Sandbox box;
  box.MakeDirectory("x;y");
  box.Write("y/trpipe.xlt", "102\r\n119\r\n");
  RunOptions options;
  options.path = box.HostPath("x;y");
  options.input = "fox\n";
  RunResult r = box.Run("trpipe", options);
  EXPECT_NE(r.err.find("THE DEFAULT TRANSLATION TABLE trpipe.xlt NOT FOUND AT PATH\r\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
}

// A file size limit and a memory limit are run-time errors with their message; the
// programs are never killed by them in silence.
TEST_F(NamedFiles, LimitsAreReportedNotFatal) {
  Sandbox box;
  box.Write("t.xlt", "102\r\n119\r\n");
  RunOptions pipe;
  pipe.args = {"t.xlt"};
  pipe.input = std::string(100'000, 'f');
  pipe.outputFile = box.HostPath("out.txt");
  pipe.fileSizeLimit = 1000;
  RunResult r = box.Run("trpipe", pipe);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_TRUE(r.err.find("Runtime error 101 at ") != std::string::npos) << r.err;

#ifndef XLT_SANITIZE  // the sanitizers' shadow memory does not fit in such a limit
  // From a limit in which the program cannot even be loaded up to one in which it runs,
  // in small steps, so that some step leaves it short of memory while it runs.
  box.Write("a.bin", std::string(10'000, 'a'));
  box.Write("t.xlt", "97\r\n98 98\r\n");
  RunOptions bytes;
  bytes.args = {"a.bin", "b.bin", "t.xlt", "/f"};
  for (off_t limit = 4 << 20; limit <= 32 << 20; limit += 64 << 10) {
    bytes.memoryLimit = limit;
    RunResult limited = box.Run("trbyte", bytes);
    ASSERT_EQ(limited.signal, 0) << "with " << limit << " bytes: " << limited.err;
    if (limited.exitCode == 127) continue;  // the loader found no room
    if (limited.exitCode == 0) break;
    EXPECT_EQ(limited.exitCode, 203) << limited.err;
    EXPECT_TRUE(limited.err.starts_with("Runtime error 203 at ")) << limited.err;
  }
#endif
}
