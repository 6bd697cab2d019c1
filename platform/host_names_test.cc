#include "platform/host_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/ascii_case.h"
#include "platform/dos_file.h"
#include "platform/host_calls.h"
#include "platform/host_files.h"
#include "tests/support/scoped_path.h"
#include "tests/support/temp_dir.h"

using platform::BindName;
using platform::BoundFile;
using testing_support::ScopedPath;
using testing_support::TempDir;

namespace {

// The host path of the entry a name is bound to, or "" when it is not reachable.
std::string HostPathOf(const BoundFile& bound) {
  std::string directory;
  if (!bound.reachable() || platform::host::PathOf(bound.directory(), &directory) != 0) return "";
  return (directory == "/" ? "" : directory) + "/" + bound.leaf();
}

std::string Bound(std::string_view name) { return HostPathOf(BindName(name)); }

// The content of the bound file, read through its binding.
std::string ReadBound(const BoundFile& bound) {
  platform::DosFile file;
  if (platform::OpenForReading(bound, &file) != 0) return "<does not open>";
  char buffer[64];
  size_t got = 0;
  platform::ReadBlock(file, buffer, sizeof buffer, &got);
  return std::string(buffer, got);
}

}  // namespace

TEST(BindName, TheExactSpellingWinsThenTheFirstCaseVariantInByteOrder) {
  TempDir dir;
  dir.Write("one/Notes.txt", "");
  dir.Write("two/Notes.txt", "");
  dir.Write("two/NOTES.TXT", "");
  dir.Write("two/notes.txt", "");
  dir.Write("Mixed/File.TXT", "");
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"one\\Notes.txt", "one/Notes.txt"},  // exact
      {"one\\notes.txt", "one/Notes.txt"},  // the one variant
      {"two\\notes.txt", "two/notes.txt"},  // exact among three
      {"two\\Notes.TXT", "two/NOTES.TXT"},  // neither: the first in byte order
      {"MIXED\\file.txt", "Mixed/File.TXT"},
      {"mixed\\New.Txt", "Mixed/new.txt"},  // missing: in lower case, in the directory found
  };
  for (const Case& c : cases) EXPECT_EQ(Bound(c.name), dir.HostPath(c.path)) << c.name;
  EXPECT_FALSE(BindName("nodir\\x\\y").reachable());
  EXPECT_EQ(BindName("nodir\\x\\y").Refusal(platform::HostOp::kOpenForReading), 3);
}

TEST(BindName, RelativeNamesStartFromTheWorkingDirectoryAsTheHostSpellsIt) {
  TempDir dir;
  dir.Write("Work/a.txt", "upper");
  dir.Write("work/a.txt", "lower");
  ASSERT_EQ(chdir(dir.HostPath("Work").c_str()), 0);
  EXPECT_EQ(Bound("a.txt"), dir.HostPath("Work/a.txt"));
  EXPECT_EQ(Bound("xltwrk$$.tmp"), dir.HostPath("Work/xltwrk$$.tmp"));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

// The directory a name lies in is held from the binding on: renamed, or swapped for a
// link to another directory, it is still the one every later step acts in.
TEST(BindName, ANameStaysInTheDirectoryItWasBoundIn) {
  TempDir dir;
  dir.Write("x/a.txt", "bound");
  dir.Write("other/a.txt", "elsewhere");
  const BoundFile existing = BindName("x\\a.txt");
  BoundFile missing = BindName("x\\new.txt");
  ASSERT_EQ(rename(dir.HostPath("x").c_str(), dir.HostPath("x.old").c_str()), 0);
  ASSERT_EQ(symlink("other", dir.HostPath("x").c_str()), 0);
  EXPECT_EQ(ReadBound(existing), "bound");
  platform::DosFile file;
  ASSERT_EQ(platform::CreateForWriting(missing, &file), 0);
  ASSERT_EQ(platform::CloseFile(file), 0);
  EXPECT_TRUE(dir.Exists("x.old/new.txt"));
  EXPECT_FALSE(dir.Exists("other/new.txt"));
  EXPECT_EQ(dir.Read("other/a.txt"), "elsewhere");
}

TEST(BindName, ALinkStandsForTheFileItLeadsTo) {
  TempDir dir;
  dir.Write("target/real.txt", "x");
  ASSERT_EQ(symlink(dir.HostPath("target/real.txt").c_str(), dir.HostPath("link.txt").c_str()), 0);
  ASSERT_EQ(symlink("elsewhere/victim.txt", dir.HostPath("dangling.txt").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.HostPath("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("fifo", dir.HostPath("tofifo.txt").c_str()), 0);
  const BoundFile link = BindName("link.txt");
  EXPECT_EQ(HostPathOf(link), dir.HostPath("target/real.txt"));
  EXPECT_TRUE(link.throughLink());
  EXPECT_FALSE(link.link());
  const BoundFile dangling = BindName("dangling.txt");
  EXPECT_EQ(HostPathOf(dangling), dir.HostPath("dangling.txt"));
  EXPECT_TRUE(dangling.danglingLink());
  const BoundFile fifo = BindName("tofifo.txt");
  EXPECT_TRUE(fifo.link()) << "a link to no regular file stays a link, which nothing takes";
  EXPECT_EQ(HostPathOf(fifo), dir.HostPath("tofifo.txt"));
}

TEST(BindName, NamesThatCannotBeUsedFailWithPathNotFound) {
  TempDir dir;
  auto refusal = [](std::string_view name) {
    return BindName(name).Refusal(platform::HostOp::kOpenForReading);
  };
  EXPECT_EQ(refusal("d:\\a.txt"), 3);
  EXPECT_EQ(refusal("a/b.txt"), 2) << "a missing file in an existing dir";
  EXPECT_EQ(refusal("x/y\\b.txt"), 3);
  EXPECT_EQ(BindName("nul").device(), platform::Device::kNul);

  // A full path over 255 characters.
  std::string deep = dir.path();
  std::string relative = ".";
  while (deep.size() < 240) {
    relative += "/dddddddd";
    deep += "/dddddddd";
  }
  dir.Write(relative + "/note", "");
  ASSERT_EQ(chdir(deep.c_str()), 0);
  const std::string longName(255 - platform::FullPath("").size(), 'n');
  EXPECT_EQ(refusal(longName + "otes.txt"), 3);
  EXPECT_EQ(refusal(longName.substr(0, longName.size() - 3) + "t"), 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);

  // A name typed longer than the 255 characters the programs hold of it.
  std::string typed(300, 'a');
  for (size_t i = 8; i < typed.size(); i += 9) typed[i] = '\\';
  EXPECT_EQ(refusal(typed), 3);
  EXPECT_EQ(refusal(typed.substr(0, 255)), 3) << "its directories do not exist";
  EXPECT_EQ(refusal("short.txt"), 0);

  // A working directory that has gone.
  dir.MakeDirectory("gone");
  ASSERT_EQ(chdir(dir.HostPath("gone").c_str()), 0);
  ASSERT_EQ(rmdir(dir.HostPath("gone").c_str()), 0);
  EXPECT_EQ(refusal("zz.txt"), 3);
  EXPECT_EQ(platform::FullPath("zz.txt").view(),
            platform::UpperCase(dir.DosPrefix() + "gone\\zz.txt"));
  EXPECT_EQ(refusal("\\tmp\\zz.txt"), 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

TEST(FindOnPath, TakesRegularFilesInThePathsOwnDirectoriesOnly) {
  TempDir dir;
  dir.Write("x;y/t.xlt", "");    // no DOS path can spell this directory
  dir.Write("y/t.xlt", "");      // what the split would have named, relative
  dir.Write("fifo/keep", "");
  ASSERT_EQ(mkfifo(dir.HostPath("fifo/t.xlt").c_str(), 0600), 0);
  dir.Write("Tools/t.xlt", "");
  dir.Write("tools/t.xlt", "");
  {
    ScopedPath path(dir.HostPath("x;y") + ":" + dir.HostPath("fifo") + ":" +
                    dir.HostPath("tools"));
    const platform::FoundOnPath found = platform::FindOnPath("t.xlt");
    EXPECT_EQ(found.name.view(), platform::DosDirectoryFor(dir.HostPath("tools")) + "\\t.xlt");
    EXPECT_EQ(HostPathOf(found.file), dir.HostPath("tools/t.xlt"));
  }
  {
    // A directory of PATH in another letter case is found as every other name is.
    dir.Write("Tables/TrPipe.Xlt", "");
    ScopedPath path(dir.HostPath("TABLES"));
    const platform::FoundOnPath found = platform::FindOnPath("trpipe.xlt");
    EXPECT_EQ(found.name.view(), platform::DosDirectoryFor(dir.HostPath("TABLES")) + "\\trpipe.xlt");
    EXPECT_EQ(HostPathOf(found.file), dir.HostPath("Tables/TrPipe.Xlt"));
  }
  ScopedPath path(dir.HostPath("x;y"));
  EXPECT_EQ(platform::FindOnPath("t.xlt").name.view(), "");
  dir.Write("t.xlt", "");
  EXPECT_EQ(platform::FindOnPath("t.xlt").name.view(), "t.xlt");
}
