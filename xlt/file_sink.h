// The end of every chain: the bytes of the translation written to a descriptor.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/block_buffer.h"
#include "xlt/sink.h"

namespace xlt {

/// A failure to write the one output (its errno), after which nothing more can be done.
struct OutputFailure {
  int error;
};

/// What the output is written in: whole pages of at least this (a write that ends inside a
/// page costs the next one dearly), the rest at the end.
inline constexpr size_t kOutputBlock = 128 * 1024;

/// Writes to a descriptor in whole pages of at least a block. Once the output reaches a
/// block, the writes go on a thread of their own while the next block is read and
/// translated: the kernel's copy of a block into the page cache costs as much as the rest
/// of the run, and the two need not wait for each other. A failed write throws
/// OutputFailure at the next block handed over, or at Flush.
class FileSink : public Sink {
 public:
  explicit FileSink(int fd);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  void Put(std::string_view bytes) override;
  char* Room(size_t size) override;
  void Commit(size_t size) override;
  void End() override { Flush(); }

  /// Writes everything taken so far and waits until it is written.
  void Flush();

  uint64_t written() const { return written_; }
  void ResetCount() { written_ = 0; }

 private:
  struct Filled {
    platform::BlockBuffer buffer;
    size_t size;
  };

  // Hands the buffer's whole pages (blocks once there are) to the writer; the rest moves
  // to the front of the next buffer.
  void HandOverPages();
  // Writes all of `size` bytes at `bytes` here: 0, or the errno of the failure.
  int WriteAll(const char* bytes, size_t size) const;
  void StartWriter();
  void WriterLoop();
  // Waits until the writer has written all it was given: 0, or the errno of its failure.
  int WaitForWriter();

  const int fd_;
  platform::BlockBuffer buffer_;  // the one being filled
  size_t made_ = 1;               // buffers in all
  size_t used_ = 0;
  uint64_t written_ = 0;

  // Shared with the writer's thread, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Filled> queue_;                // to be written, in order
  std::vector<platform::BlockBuffer> free_;  // written, to be filled again
  bool writing_ = false;
  bool stopping_ = false;
  int error_ = 0;  // of the first write that failed; every later hand-over fails too
  std::thread writer_;
};

}  // namespace xlt
