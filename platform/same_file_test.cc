/*
 * Runs SameHostFile over real links, a copy, a missing name and a device.
 */
#include "platform/same_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

using testing_support::TempDir;

TEST(SameHostFile, SeesLinksAsOneFile) {
  TempDir dir;
  dir.Write("a.txt", "abc");
  // Same bytes as a.txt in a file of its own: equal content must not count.
  dir.Write("b.txt", "abc");
  ASSERT_EQ(symlink(dir.HostPath("a.txt").c_str(), dir.HostPath("link.txt").c_str()), 0);
  ASSERT_EQ(link(dir.HostPath("a.txt").c_str(), dir.HostPath("hard.txt").c_str()), 0);
  EXPECT_TRUE(platform::SameHostFile("a.txt", "link.txt"));
  // Differs in case too, so name lookup is tested along with the hard link.
  EXPECT_TRUE(platform::SameHostFile("A.TXT", "hard.txt"));
  EXPECT_FALSE(platform::SameHostFile("a.txt", "b.txt"));
  EXPECT_FALSE(platform::SameHostFile("a.txt", "missing.txt"));
  EXPECT_FALSE(platform::SameHostFile("nul", "nul"));
}
