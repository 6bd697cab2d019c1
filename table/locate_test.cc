/*
 * Runs LocateTableFile on real files in temporary directories and checks the problem, the open
 * result and the text left in the name. Name and file go in as a pair, bound beforehand or both
 * empty, and the call may replace both. Expected names are written relative to the temporary
 * directory, whose DOS prefix is added when comparing.
 */
#include "table/locate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/host_names.h"
#include "tests/support/scoped_path.h"
#include "tests/support/temp_dir.h"

namespace {

using table::DefaultTableSearch;
using Problem = table::TableLocation::Problem;
using testing_support::ScopedPath;

TEST(LocateTableFile, TakesTheNameGivenOrTheDefaultHereOrAlongPath) {
  struct Case {
    std::string typed;  // bound as the run meets it; empty for the default "d.xlt"
    DefaultTableSearch search;
    Problem problem;
    std::string name;  // after the directory's DOS prefix, or "=" + the name as it stays
    // Stays 0 for a device too, since that return comes before the open.
    int openResult = 0;
  } cases[] = {
      {"t.xlt", DefaultTableSearch::kWorkingDirectory, Problem::kNone, "t.xlt"},
      {"T.XLT", DefaultTableSearch::kAlongPath, Problem::kNone, "t.xlt"},
      {"", DefaultTableSearch::kWorkingDirectory, Problem::kNone, "d.xlt"},
      {"", DefaultTableSearch::kAlongPath, Problem::kNone, "d.xlt"},
      {"none.xlt", DefaultTableSearch::kAlongPath, Problem::kDoesNotOpen, "none.xlt",
       platform::dos::kFileNotFound},
      {"nodir\\t.xlt", DefaultTableSearch::kWorkingDirectory, Problem::kDoesNotOpen,
       "nodir\\t.xlt", platform::dos::kPathNotFound},
      {"sub", DefaultTableSearch::kWorkingDirectory, Problem::kDoesNotOpen, "sub",
       platform::dos::kAccessDenied},
      {"con", DefaultTableSearch::kWorkingDirectory, Problem::kDevice, "=con"},
      {"NUL", DefaultTableSearch::kAlongPath, Problem::kDevice, "=NUL"},
  };
  // Each case gets its own directory, with d.xlt both there and in tables, the one PATH entry. The
  // kAlongPath case with nothing typed expects plain "d.xlt", so the working directory must win
  // over PATH.
  for (const Case& c : cases) {
    testing_support::TempDir dir;
    dir.Write("t.xlt", "65\r\n66\r\n");
    dir.Write("d.xlt", "65\r\n66\r\n");
    dir.Write("tables/d.xlt", "65\r\n66\r\n");
    dir.MakeDirectory("sub");
    ScopedPath path(dir.HostPath("tables"));
    platform::String255 name(c.typed);
    platform::BoundFile file = platform::BindName(c.typed);
    const table::TableLocation found = table::LocateTableFile("d.xlt", c.search, &name, &file);
    EXPECT_EQ(found.problem, c.problem) << c.typed;
    EXPECT_EQ(found.openResult, c.openResult) << c.typed;
    // "=NUL" is compared as "NUL", with no prefix and its case kept, while a typed "T.XLT" must
    // come back as the prefix and "t.xlt".
    EXPECT_EQ(name.str(), c.name[0] == '=' ? c.name.substr(1) : dir.DosPrefix() + c.name)
        << c.typed;
  }
}

TEST(LocateTableFile, LooksForTheDefaultAlongPathOnlyWhenAsked) {
  testing_support::TempDir dir;
  dir.Write("tables/d.xlt", "65\r\n66\r\n");
  // The first entry names a directory that was never made, so the search has to pass over it to
  // reach tables.
  ScopedPath path(dir.HostPath("missing") + ":" + dir.HostPath("tables"));
  platform::String255 name;
  platform::BoundFile file;
  table::TableLocation found =
      table::LocateTableFile("d.xlt", DefaultTableSearch::kAlongPath, &name, &file);
  EXPECT_EQ(found.problem, Problem::kNone);
  EXPECT_EQ(name.str(), dir.DosPrefix() + "tables\\d.xlt");

  // The call before left a full path in name; unless cleared, it would count as a name given and
  // the default would not be looked for.
  name.Clear();
  found = table::LocateTableFile("d.xlt", DefaultTableSearch::kWorkingDirectory, &name, &file);
  EXPECT_EQ(found.problem, Problem::kDoesNotOpen);
  // file was still bound to tables\d.xlt from the first call, so this result also shows that the
  // default was bound anew.
  EXPECT_EQ(found.openResult, platform::dos::kFileNotFound);
  EXPECT_EQ(name.str(), dir.DosPrefix() + "d.xlt");

  name.Clear();
  ScopedPath elsewhere(dir.HostPath("missing"));
  found = table::LocateTableFile("d.xlt", DefaultTableSearch::kAlongPath, &name, &file);
  EXPECT_EQ(found.problem, Problem::kNoDefaultTable);
}

TEST(LocateTableFile, ProbesTheFileTheNameWasBoundToAndNotItsText) {
  testing_support::TempDir dir;
  dir.Write("sub/t.xlt", "65\r\n66\r\n");
  platform::String255 name("sub\\t.xlt");
  platform::BoundFile file = platform::BindName(name);
  // The directory goes elsewhere after the name was bound; the name's text now leads
  // nowhere, the binding still to the table.
  ASSERT_EQ(std::rename(dir.HostPath("sub").c_str(), dir.HostPath("old").c_str()), 0);
  // The name is not empty, so neither the default name nor the search mode plays a part here.
  const table::TableLocation found =
      table::LocateTableFile("d.xlt", DefaultTableSearch::kWorkingDirectory, &name, &file);
  // Opening by the name's text would fail, as sub no longer exists.
  EXPECT_EQ(found.problem, Problem::kNone);
  EXPECT_EQ(name.str(), dir.DosPrefix() + "sub\\t.xlt");
}

}  // namespace
