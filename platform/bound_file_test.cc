#include "platform/bound_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/host_calls.h"
#include "tests/support/temp_dir.h"

using testing_support::TempDir;

namespace {

// The host path of the entry a path is bound to, or its errno as "errno N".
std::string Bound(const std::string& path) {
  const platform::BoundFile bound = platform::BindHostPath(path);
  if (!bound.reachable()) return "errno " + std::to_string(bound.HostError());
  std::string directory;
  platform::host::PathOf(bound.directory(), &directory);
  return (directory == "/" ? "" : directory) + "/" + bound.leaf() + (bound.found() ? "" : " (new)");
}

}  // namespace

// A host path is taken exactly as written: its letter case, any length of name, a blank,
// a link followed to where it leads.
TEST(BindHostPath, BindsAPathAsWrittenAndALinkWhereItLeads) {
  TempDir dir;
  dir.Write("Sub Dir/report-2024 final.txt", "");
  dir.Write("real/target.txt", "");
  ASSERT_EQ(symlink("real/target.txt", dir.HostPath("link.txt").c_str()), 0);
  struct Case {
    std::string path;
    std::string bound;
  } cases[] = {
      {"Sub Dir/report-2024 final.txt", dir.HostPath("Sub Dir/report-2024 final.txt")},
      {dir.HostPath("Sub Dir/report-2024 final.txt"), dir.HostPath("Sub Dir/report-2024 final.txt")},
      {"sub dir/report-2024 final.txt", "errno 2"},  // no other letter case
      {"Sub Dir/new.txt", dir.HostPath("Sub Dir/new.txt") + " (new)"},
      {"link.txt", dir.HostPath("real/target.txt")},
      {"new.txt", dir.HostPath("new.txt") + " (new)"},
      {"Sub Dir/", "errno 21"},
      {"..", "errno 21"},
  };
  for (const Case& c : cases) EXPECT_EQ(Bound(c.path), c.bound) << c.path;
}
