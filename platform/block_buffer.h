// Buffers for the block reads and writes. The kernel copies a block between a page of the
// file's cache, which starts at a page boundary, and the buffer. Where the buffer starts 1
// to 31 bytes past a boundary (a read) or before one (a write), the copy's stores land
// just ahead of its loads in the low address bits, and it takes 1.4 to 3 times as long
// (a read of 64 MiB in 4096-byte blocks: 16 ms from a boundary, 50 ms at 8 bytes past
// it). A stack buffer falls anywhere in its page from run to run, 16 bytes apart, so one
// run in a few hundred met that; a buffer that starts on a cache line never does.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace platform {

/// Where a buffer of the block reads and writes starts: `alignas(kBlockBufferAlignment)`.
inline constexpr size_t kBlockBufferAlignment = 64;

/// Gives a BlockBuffer's memory back.
struct FreeBlockBuffer {
  void operator()(char* bytes) const { ::operator delete[](bytes, std::align_val_t{kBlockBufferAlignment}); }
};

/// A block buffer on the heap.
using BlockBuffer = std::unique_ptr<char[], FreeBlockBuffer>;

/// A block buffer of `size` bytes; empty where the memory cannot be had.
inline BlockBuffer NewBlockBuffer(size_t size) {
  return BlockBuffer(new (std::align_val_t{kBlockBufferAlignment}, std::nothrow) char[size]);
}

}  // namespace platform
