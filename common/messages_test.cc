/*
 * Tests that message pieces of different types join into one text, and that a failed write ends
 * the run on a checked stream but not on an unchecked one.
 */
#include "common/messages.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>

#include "platform/host_files.h"
#include "platform/run.h"
#include "tests/support/captured_messages.h"

using testing_support::CapturedMessages;

TEST(Messages, ComposePiecesOfEveryKind) {
  CapturedMessages captured;
  platform::ShortString<25> name("c:\\a.txt");
  // The number exceeds 32 bits, so any narrowing would show, and ' ' must print as a character,
  // not as 32.
  common::WriteLine(captured.messages(), "FILE ", name, " SIZE ", int64_t{5000000000}, ' ', -1);
  common::Write(captured.messages(), "no line end");
  EXPECT_EQ(captured.Text(), "FILE c:\\a.txt SIZE 5000000000 -1\r\nno line end");
}

namespace {
class FailingWrites : public platform::PassThroughHost {
 public:
  ssize_t Write(int, const struct iovec*, int) override { return -ENOSPC; }
};
}  // namespace

TEST(Messages, AFailedWriteStopsTheRunOnlyUnderTheIoCheck) {
  CapturedMessages captured;
  FailingWrites disk;
  platform::ScopedHost installed(disk);
  common::WriteLine(captured.messages().Unchecked(), "ignored");
  try {
    common::WriteLine(captured.messages(), "stops");
    FAIL() << "the checked write went on";
  } catch (const platform::RunEnded& end) {
    EXPECT_EQ(end.exitCode, 101);
    // The default argument of WriteLine takes the location at the call, hence this file's name.
    EXPECT_TRUE(end.location.starts_with("messages_test.cc:")) << end.location;
  }
}
