#include "xlt/file_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "tests/support/random_text.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::RandomText;
using testing_support::TempDir;

// Gives the sink the text in pieces of random sizes, by Put and through its room, alike.
void Give(xlt::FileSink& sink, std::string_view text, std::mt19937& random) {
  while (!text.empty()) {
    const size_t size = std::min(text.size(), static_cast<size_t>(1 + random() % 300000));
    if (char* room = random() % 2 ? sink.Room(size) : nullptr) {
      std::memcpy(room, text.data(), size);
      sink.Commit(size);
    } else {
      sink.Put(text.substr(0, size));
    }
    text.remove_prefix(size);
  }
}

// The file holds every byte in order, whether the output stays short of a block and is
// written at the flush alone or is written block by block while more comes, and across
// flushes at each input's end.
TEST(FileSink, WritesEveryByteInOrder) {
  std::mt19937 random(7);
  for (const size_t size : {size_t{0}, size_t{1}, size_t{4095}, xlt::kOutputBlock - 1, xlt::kOutputBlock,
                            xlt::kOutputBlock + 1, size_t{5 << 20} + 17}) {
    TempDir dir;
    const int fd = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string first = RandomText(random, "abc\n", size);
    const std::string second = RandomText(random, "xyz\r\n", size / 3);
    {
      xlt::FileSink sink(fd);
      Give(sink, first, random);
      sink.End();
      Give(sink, second, random);
      sink.Flush();
      EXPECT_EQ(sink.written(), first.size() + second.size());
    }
    close(fd);
    const std::string got = dir.Read("out");
    EXPECT_TRUE(got == first + second) << size << ": " << got.size() << " bytes";
  }
}

// A failed write is an OutputFailure with its errno, whether it fails at the flush or
// on the writer's thread while more comes; what comes after a failure fails as well.
TEST(FileSink, AFailedWriteIsAnOutputFailure) {
  std::mt19937 random(11);
  for (const size_t size : {size_t{10}, size_t{9} << 20}) {
    const int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    int error = 0;
    {
      xlt::FileSink sink(fd);
      try {
        Give(sink, RandomText(random, "ab", size), random);
        sink.Flush();
      } catch (const xlt::OutputFailure& failure) {
        error = failure.error;
      }
      EXPECT_EQ(error, ENOSPC) << size;
      error = 0;
      try {
        sink.Put("more");
        sink.Flush();
      } catch (const xlt::OutputFailure& failure) {
        error = failure.error;
      }
      EXPECT_EQ(error, ENOSPC) << size;
    }
    close(fd);
  }
}

}  // namespace
