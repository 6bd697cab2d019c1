// trbyte's engine: the source read as bytes in 4096-byte blocks, each byte written
// as itself or as the to-string of the last table entry whose from-string begins with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "filter/translation_run.h"
#include "platform/block_buffer.h"
#include "platform/dos_file.h"
#include "table/translation_table.h"
#include "trbyte/byte_outputs.h"

namespace trbyte {

/// The source through a 4096-byte block buffer; a read failure is the run-time error stop.
class ByteReader {
 public:
  explicit ByteReader(platform::DosFile& file) : file_(file) {}
  /// The next block of source bytes; empty at the end of the source.
  std::string_view NextBlock();

 private:
  platform::DosFile& file_;
  alignas(platform::kBlockBufferAlignment) char buffer_[4096];
};

/// The destination in 4096-byte blocks. A translation is made in the writer's room
/// behind the bytes it holds, so that it is never copied; a block is written when a byte
/// arrives for a full one, and the rest at Finish. An incomplete write is the run-time
/// error stop.
class ByteWriter {
 public:
  /// A writer with room for the translation of one source block at a time.
  ByteWriter(platform::DosFile& file, size_t room);
  /// Where the next `room` bytes (at most the room given at the start) may be made.
  char* Room();
  /// Takes the n bytes just made at Room(), writing each full block that a byte now
  /// follows.
  void Commit(size_t n);
  /// Writes what is left (nothing for an empty destination: one write of no bytes).
  void Finish();

 private:
  static constexpr size_t kBlock = 4096;

  platform::DosFile& file_;
  size_t room_;
  size_t capacity_;
  platform::BlockBuffer buffer_;
  size_t begin_ = 0;  // the first byte not yet written
  size_t end_ = 0;
};

/// Translates the source into the destination and closes both; a failed close writes
/// its message and ends the run, an incomplete write is the run-time error stop. Returns
/// 0, as trbyte counts no rows.
int64_t TranslateBytes(filter::TranslationRun& translation);

}  // namespace trbyte
