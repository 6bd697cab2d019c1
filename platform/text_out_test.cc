/*
 * Drives the stream with tiny buffers, so that the moment it passes text on shows in the file's
 * content or in the result of a failing write.
 */
#include "platform/text_out.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/host_files.h"
#include "platform/host_names.h"
#include "tests/support/temp_dir.h"

using testing_support::TempDir;

TEST(TextOut, WritesThroughItsBufferAndEndsLinesWithCrLf) {
  TempDir dir;
  char buffer[8];
  platform::TextOut out;
  platform::BoundFile file = platform::BindName("out.txt");
  ASSERT_EQ(out.Create(file, buffer, platform::Flushing::kWhenFull), 0);
  EXPECT_EQ(out.Write("hello, world"), 0);
  EXPECT_EQ(out.EndLine(), 0);
  // Eight bytes have gone out by now; "orld", CR LF and this one make seven pending, one short of
  // full.
  EXPECT_EQ(out.Write("x"), 0);
  EXPECT_EQ(dir.Read("out.txt"), "hello, w") << "only full buffers reach the file";
  EXPECT_EQ(out.Close(), 0);
  EXPECT_EQ(dir.Read("out.txt"), "hello, world\r\nx");
}

namespace {
class DiskFull : public platform::PassThroughHost {
 public:
  ssize_t Write(int, const struct iovec*, int) override { return -EFBIG; }
};
}  // namespace

TEST(TextOut, AFullDiskShowsAtTheWriteThatFillsTheBufferOrAtTheClose) {
  TempDir dir;
  char buffer[4];
  platform::TextOut out;
  platform::BoundFile file = platform::BindName("out.txt");
  ASSERT_EQ(out.Create(file, buffer, platform::Flushing::kWhenFull), 0);
  DiskFull disk;
  platform::ScopedHost installed(disk);
  EXPECT_EQ(out.Write("abc"), 0);
  // The d fills the buffer and the e forces the flush that fails; "abcd" is lost and e stays
  // pending.
  EXPECT_EQ(out.Write("de"), 101);
  EXPECT_EQ(out.Write("f"), 0);
  // Flushes the pending "ef", which fails again.
  EXPECT_EQ(out.Close(), 101);
}
