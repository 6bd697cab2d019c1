// Disk space taken ahead of a growing file's writes. Where a file system finds the
// blocks of a page only when the page is first written (ext4's delayed allocation), a
// write into space taken beforehand costs less: on a large output about a tenth of the
// time of its writes. The space is taken a stretch at a time, once the file has grown
// past its first mebibyte, and what is left past the end is given back at the close.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

/// The space taken ahead of one file that is written from its start, in order.
class SpaceAhead {
 public:
  /// The size a file reaches before any space is taken ahead of it.
  static constexpr int64_t kFrom = int64_t{1} << 20;
  /// The space taken at a time.
  static constexpr int64_t kStretch = int64_t{32} << 20;
  /// The free space a file system keeps after a stretch is taken from it: near a full
  /// disk, another program's writes must not fail for space this run holds only ahead.
  static constexpr int64_t kLeaveFree = 16 * kStretch;

  /// Takes space ahead of the writes to the regular file open on `fd`.
  void Start(int fd) { fd_ = fd; }
  /// Before `count` more bytes are written: takes the next stretch when they reach past
  /// the space taken. A file system that cannot, or too full, ends the taking.
  void BeforeWriting(size_t count) {
    if (fd_ >= 0 && written_ >= kFrom && written_ + static_cast<int64_t>(count) > taken_) TakeNext();
  }
  /// Counts the bytes that reached the file.
  void Written(size_t count) { written_ += static_cast<int64_t>(count); }
  /// Gives back the space past the file's end and ends the taking: before the file is
  /// closed, and before its time is set, which the giving back would change.
  void GiveBack();

 private:
  void TakeNext();

  int fd_ = -1;        // while space is taken ahead
  int takenFd_ = -1;   // once some was: the file to give it back from
  int64_t written_ = 0;
  int64_t taken_ = 0;  // the end of the space taken
};

}  // namespace platform
