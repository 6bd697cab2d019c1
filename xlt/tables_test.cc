/*
 * Checks name lookup, the listing of installed tables and the list of character sets. The first
 * two run on files written to a temporary directory and hand its directories to the functions
 * directly. The last depends on the C library of the machine and skips part of its checks where
 * few sets turn up.
 */
#include "xlt/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

using testing_support::TempDir;

TEST(LocateTable, TakesAPathOrAFileHereElseLooksInTheDirectoriesInTurn) {
  TempDir dir;
  dir.Write("here.xlt", "");
  dir.Write("first/both.xlt", "");
  dir.Write("second/both.xlt", "");
  dir.Write("second/only", "");
  dir.Write("second/only.xlt", "");
  // The directory that does not exist comes first, so the search has to go on past it.
  const std::vector<std::string> directories = {dir.HostPath("missing"), dir.HostPath("first"),
                                                dir.HostPath("second")};
  struct Case {
    std::string name;
    std::optional<std::string> path;
  } cases[] = {
      {"here.xlt", "here.xlt"},
      {"both", dir.HostPath("first/both.xlt")},
      {"both.xlt", dir.HostPath("first/both.xlt")},
      {"only", dir.HostPath("second/only")},  // the name as given comes first
      {"./none", "./none"},                   // a path is taken as it is
      {"none", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(xlt::LocateTable(c.name, directories), c.path) << c.name;
}

TEST(InstalledTables, ListsEachNameOnceWithWhatItsHeaderSaysItConverts) {
  TempDir dir;
  // The sentence runs over two CR LF rows and another follows it, which exercises the joining, the
  // trimming and the cut at the full stop.
  dir.Write("a/437utf8.xlt",
            "! Translation table for trbyte, written by xltgen.\r\n"
            "! It converts text from CP437 to UTF-8 by the mappings of the C library's\r\n"
            "! iconv. Every character has its equivalent.\r\n128\r\n195 135\r\n");
  dir.Write("a/tab8.xlt", "! Translation table for trline.\n! It turns every tab into 8 blanks.\n");
  dir.Write("b/tab8.xlt", "! another\n");
  dir.Write("b/mine.xlt", "! My own table\n9\n32\n");
  dir.Write("b/notes.txt", "");
  const std::vector<xlt::InstalledTable> tables =
      xlt::InstalledTables({dir.HostPath("a"), dir.HostPath("b")});
  // An ASSERT, since the indexing below needs three entries.
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].name, "437utf8");
  EXPECT_EQ(tables[0].description, "Converts text from CP437 to UTF-8 by the mappings of the C library's iconv");
  EXPECT_EQ(tables[1].name, "tab8");
  EXPECT_EQ(tables[1].description, "Turns every tab into 8 blanks");
  // mine follows tab8 because names are sorted within each directory, a before b.
  EXPECT_EQ(tables[2].name, "mine");
  EXPECT_EQ(tables[2].description, "My own table");
}

TEST(CharacterSets, NamesTheSetsTheLibraryConverts) {
  const std::vector<std::string> sets = xlt::CharacterSets();
  EXPECT_NE(std::find(sets.begin(), sets.end(), "UTF-8"), sets.end());
  // The built-in list holds 17 names, so 100 are reached only if a converter configuration was
  // read.
  if (sets.size() < 100) GTEST_SKIP() << "no converters of the library here";
  for (const char* name : {"IBM437", "ISO-8859-1"}) {
    EXPECT_NE(std::find(sets.begin(), sets.end(), name), sets.end()) << name;
  }
  EXPECT_TRUE(std::is_sorted(sets.begin(), sets.end()));
}
