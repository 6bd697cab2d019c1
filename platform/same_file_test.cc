/*
 * Binds several names to one host file and checks that they count as the same file, while a second
 * file does not.
 */
#include "platform/same_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/host_names.h"
#include "tests/support/temp_dir.h"

using platform::BindName;
using testing_support::TempDir;

// Two names are one file through a link, a hard link, /dev/fd and /proc; devices and
// missing files are no file at all.
TEST(SameFileAs, SeesLinksAndDescriptorsAsOneFile) {
  TempDir dir;
  dir.Write("a.txt", "abc");
  // The same bytes as a.txt, so a comparison by content could not tell the two apart.
  dir.Write("b.txt", "abc");
  ASSERT_EQ(symlink(dir.HostPath("a.txt").c_str(), dir.HostPath("link.txt").c_str()), 0);
  ASSERT_EQ(link(dir.HostPath("a.txt").c_str(), dir.HostPath("hard.txt").c_str()), 0);
  // Must stay open until the last check, because the proc and dev names below lead through this
  // descriptor.
  const int held = open(dir.HostPath("a.txt").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  const platform::BoundFile a = BindName("a.txt");
  EXPECT_TRUE(a.SameFileAs(BindName("link.txt")));
  // The entry on the host is hard.txt, so this also needs the name to be bound without regard to
  // case.
  EXPECT_TRUE(a.SameFileAs(BindName("HARD.TXT")));
  EXPECT_TRUE(a.SameFileAs(BindName("\\proc\\self\\fd\\" + std::to_string(held))));
  EXPECT_TRUE(a.SameFileAs(BindName("\\dev\\fd\\" + std::to_string(held))));
  EXPECT_FALSE(a.SameFileAs(BindName("b.txt")));
  EXPECT_FALSE(a.SameFileAs(BindName("missing.txt")));
  EXPECT_FALSE(BindName("nul").SameFileAs(BindName("nul")));
  EXPECT_TRUE(platform::HandleIsFile(held, BindName("link.txt")));
  EXPECT_FALSE(platform::HandleIsFile(held, BindName("b.txt")));
  close(held);
}
