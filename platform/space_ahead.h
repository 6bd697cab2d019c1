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

  /// Takes space ahead of the writes to a regular file from now on.
  void Start() { taking_ = true; }
  /// Before `count` more bytes are written to the file open on `fd`: takes the next
  /// stretch when they reach past the space taken. A file system that cannot, or too
  /// full, ends the taking.
  void BeforeWriting(int fd, size_t count) {
    if (taking_ && written_ >= kFrom && written_ + static_cast<int64_t>(count) > taken_) TakeNext(fd);
  }
  /// Counts the bytes that reached the file.
  void Written(size_t count) { written_ += static_cast<int64_t>(count); }
  /// Gives back the space past the end of the file open on `fd` and ends the taking:
  /// before the file is closed, and before its time is set, which the giving back would
  /// change.
  void GiveBack(int fd);

 private:
  void TakeNext(int fd);

  bool taking_ = false;
  bool tried_ = false;  // some space may have been taken: it is to be given back
  int64_t written_ = 0;
  int64_t taken_ = 0;  // the end of the space taken
};

}  // namespace platform
