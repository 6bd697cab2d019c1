/*
 * Exercises ReadSingleTranslation on a table that is bound while it can still be opened and fails
 * only afterwards, in one pass when opened and in the other when read. Both failures must give the
 * same message and end the run.
 */
#include "trpipe/single_translation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/host_files.h"
#include "platform/host_names.h"
#include "platform/run.h"
#include "tests/support/captured_messages.h"
#include "tests/support/temp_dir.h"

namespace {

// A host on which the table opens but then cannot be opened again or read.
class FailingTable : public platform::PassThroughHost {
 public:
  explicit FailingTable(bool failOpen) : failOpen_(failOpen), installed_(*this) {}
  int Open(int directory, const std::string& path, int flags, mode_t mode) override {
    // The failure is a negative errno value. Other paths still open, since only names ending like
    // the table's are refused.
    if (failOpen_ && path.ends_with("t.xlt")) return -EACCES;
    return PassThroughHost::Open(directory, path, flags, mode);
  }
  ssize_t Read(int fd, void* buffer, size_t count) override {
    // Descriptors 0 to 2, the standard streams, stay readable in the pass where reads fail.
    if (!failOpen_ && fd > 2) return -EIO;
    return PassThroughHost::Read(fd, buffer, count);
  }

 private:
  bool failOpen_;
  platform::ScopedHost installed_;
};

TEST(ReadSingleTranslation, TakesATableThatNoLongerOpensOrReadsForNotFound) {
  for (bool failOpen : {true, false}) {
    testing_support::TempDir dir;
    testing_support::CapturedMessages captured(common::IoCheck::kOff);
    dir.Write("t.xlt", "65\r\n66\r\n");
    const std::string name = dir.DosPrefix() + "t.xlt";
    const platform::BoundFile table = platform::BindName(name);
    trpipe::CodeString from, to;
    bool ended = false;
    {
      // Made only after BindName has run, so that the binding itself meets no failure.
      FailingTable host(failOpen);
      try {
        trpipe::ReadSingleTranslation(captured.messages(), name, table, &from, &to);
      } catch (const platform::RunEnded& end) {
        EXPECT_EQ(end.exitCode, 0);
        ended = true;
      }
    }
    EXPECT_TRUE(ended) << failOpen;
    EXPECT_EQ(captured.Text(), "TRANSLATION TABLE " + name + " NOT FOUND\r\n\a") << failOpen;
  }
}

}  // namespace
