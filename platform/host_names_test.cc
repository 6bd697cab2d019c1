/*
 * Checks which host file a DOS name leads to, using real files, links and a FIFO in a temporary
 * directory. Bindings live in one table for the whole process, so a repeated lookup gives the
 * first decision again until ForgetHostNames clears it; some tests rely on this and others clear
 * the table first. Two tests change the working directory, on which relative names depend, and set
 * it back afterwards.
 */
#include "platform/host_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/ascii_case.h"
#include "tests/support/temp_dir.h"

using platform::ResolveHostName;
using testing_support::TempDir;

namespace {

// The host path a name leads to in a run that meets it first.
std::string FirstLookup(std::string_view name) {
  // The binding key is the lower-case full path, so without this the lookup of "two\notes.txt"
  // would also settle "two\Notes.TXT", which would then give two/notes.txt.
  platform::ForgetHostNames();
  return ResolveHostName(name).path;
}

// Sets PATH for the lifetime of the object.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) {
    if (const char* saved = std::getenv("PATH")) saved_ = saved;
    setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

}  // namespace

TEST(ResolveHostName, TheExactSpellingWinsThenTheFirstCaseVariantInByteOrder) {
  TempDir dir;
  dir.Write("one/Notes.txt", "");
  dir.Write("two/Notes.txt", "");
  // Sorts first of the three: capitals come before small letters in byte order, so it precedes
  // Notes.txt at the second byte, 0x4F against 0x6F.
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
      {"mixed\\New.Txt", "Mixed/New.Txt"},  // missing: as written, in the directory found
      {"nodir\\x\\y", "nodir/x/y"},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstLookup(c.name), dir.HostPath(c.path)) << c.name;
}

TEST(ResolveHostName, RelativeNamesStartFromTheWorkingDirectoryAsTheHostSpellsIt) {
  TempDir dir;
  dir.Write("Work/a.txt", "upper");
  dir.Write("work/a.txt", "lower");
  ASSERT_EQ(chdir(dir.HostPath("Work").c_str()), 0);
  EXPECT_EQ(FirstLookup("a.txt"), dir.HostPath("Work/a.txt"));
  EXPECT_EQ(FirstLookup("xltwrk$$.tmp"), dir.HostPath("Work/xltwrk$$.tmp"));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

TEST(ResolveHostName, AFullPathIsBoundOnceWhateverItsLaterSpelling) {
  TempDir dir;
  dir.Write("README.TXT", "upper");
  dir.Write("readme.txt", "lower");
  platform::ForgetHostNames();
  EXPECT_EQ(ResolveHostName("README.TXT").path, dir.HostPath("README.TXT"));
  // The programs go on with the lower-case full path: it leads to the same file.
  EXPECT_EQ(ResolveHostName(dir.DosPrefix() + "readme.txt").path, dir.HostPath("README.TXT"));
  EXPECT_EQ(ResolveHostName("ReadMe.Txt").path, dir.HostPath("README.TXT"));

  // A missing entry keeps its directory; once created, every spelling leads to it.
  dir.Write("Sub/x", "");
  EXPECT_EQ(ResolveHostName("SUB\\New.TXT").path, dir.HostPath("Sub/New.TXT"));
  // A file that turns up later does not change the binding, which holds only the directory. The
  // last component comes from each call, so the next lookup gives new.txt and not NEW.TXT.
  dir.Write("Sub/NEW.TXT", "appeared");
  EXPECT_EQ(ResolveHostName("sub\\new.txt").path, dir.HostPath("Sub/new.txt"));
  platform::BindCreatedFile("sub\\new.txt", dir.HostPath("Sub/new.txt"));
  EXPECT_EQ(ResolveHostName("SUB\\NEW.TXT").path, dir.HostPath("Sub/new.txt"));
}

TEST(ResolveHostName, ALinkStandsForTheFileItLeadsTo) {
  TempDir dir;
  dir.Write("target/real.txt", "x");
  ASSERT_EQ(symlink(dir.HostPath("target/real.txt").c_str(), dir.HostPath("link.txt").c_str()), 0);
  // The target's directory is missing, so CanonicalPath fails and the binding keeps the path of
  // the link itself, without an error.
  ASSERT_EQ(symlink("elsewhere/victim.txt", dir.HostPath("dangling.txt").c_str()), 0);
  platform::ForgetHostNames();
  platform::HostName link = ResolveHostName("link.txt");
  EXPECT_EQ(link.path, dir.HostPath("target/real.txt"));
  EXPECT_TRUE(link.link);
  EXPECT_FALSE(link.danglingLink);
  platform::HostName dangling = ResolveHostName("dangling.txt");
  EXPECT_EQ(dangling.path, dir.HostPath("dangling.txt"));
  EXPECT_TRUE(dangling.danglingLink);
}

TEST(ResolveHostName, NamesThatCannotBeUsedFailWithPathNotFound) {
  TempDir dir;
  platform::ForgetHostNames();
  EXPECT_EQ(ResolveHostName("d:\\a.txt").error, 3);
  // The slash stands in the last component and its directory exists, hence 2; in the next name it
  // stands in an earlier component, hence 3.
  EXPECT_EQ(ResolveHostName("a/b.txt").error, 2) << "a missing file in an existing dir";
  EXPECT_EQ(ResolveHostName("x/y\\b.txt").error, 3);
  EXPECT_EQ(ResolveHostName("nul").device, platform::Device::kNul);

  // A full path over 255 characters, and whatever shares its cut form.
  std::string deep = dir.path();
  std::string relative = ".";
  while (deep.size() < 240) {
    relative += "/dddddddd";
    deep += "/dddddddd";
  }
  dir.Write(relative + "/note", "");
  ASSERT_EQ(chdir(deep.c_str()), 0);
  const std::string longName(255 - platform::FullPath("").size(), 'n');
  EXPECT_EQ(ResolveHostName(longName + "otes.txt").error, 3);
  // FullPath returns the text cut to 255 characters, which fits by itself but has the key of the
  // refused name, so the stored error answers.
  EXPECT_EQ(ResolveHostName(platform::FullPath(longName + "otes.txt")).error, 3);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);

  // A name that the command line cut.
  std::string typed(300, 'a');
  for (size_t i = 8; i < typed.size(); i += 9) typed[i] = '\\';
  const platform::String255 cut = platform::NameParameter(typed);
  EXPECT_EQ(cut.size(), 255);
  EXPECT_EQ(ResolveHostName(cut).error, 3);
  EXPECT_EQ(ResolveHostName("short.txt").error, 0);

  // A working directory that has gone.
  dir.MakeDirectory("gone");
  ASSERT_EQ(chdir(dir.HostPath("gone").c_str()), 0);
  ASSERT_EQ(rmdir(dir.HostPath("gone").c_str()), 0);
  EXPECT_EQ(ResolveHostName("zz.txt").error, 3);
  // The text is still built from the path the directory had; only the binding is refused.
  EXPECT_EQ(platform::FullPath("zz.txt").view(),
            platform::UpperCase(dir.DosPrefix() + "gone\\zz.txt"));
  EXPECT_EQ(ResolveHostName("\\tmp\\zz.txt").error, 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

TEST(FindOnPath, TakesRegularFilesInThePathsOwnDirectoriesOnly) {
  TempDir dir;
  dir.Write("x;y/t.xlt", "");    // no DOS path can spell this directory
  dir.Write("y/t.xlt", "");      // what the split would have named, relative
  dir.Write("fifo/keep", "");
  // An entry of the right name that is not a regular file: the search must pass on to the next
  // directory.
  ASSERT_EQ(mkfifo(dir.HostPath("fifo/t.xlt").c_str(), 0600), 0);
  dir.Write("Tools/t.xlt", "");
  dir.Write("tools/t.xlt", "");
  {
    ScopedPath path(dir.HostPath("x;y") + ":" + dir.HostPath("fifo") + ":" +
                    dir.HostPath("tools"));
    EXPECT_EQ(platform::FindOnPath("t.xlt").view(),
              platform::DosDirectoryFor(dir.HostPath("tools")) + "\\t.xlt");
    // FindOnPath bound the name to the file it found, so this leads to tools and not to Tools,
    // which has the same lower-case path.
    EXPECT_EQ(platform::ResolveHostName(platform::FindOnPath("t.xlt")).path,
              dir.HostPath("tools/t.xlt"));
  }
  ScopedPath path(dir.HostPath("x;y"));
  EXPECT_EQ(platform::FindOnPath("t.xlt").view(), "");
  dir.Write("t.xlt", "");
  // The earlier searches bound t.xlt as missing in the working directory, but each call tests the
  // path on the disk again, so the new file is found and the name comes back without a directory.
  EXPECT_EQ(platform::FindOnPath("t.xlt").view(), "t.xlt");
}
