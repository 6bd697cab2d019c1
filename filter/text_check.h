// The text check of a stream, a chunk at a time: it fails at a control code other than 7,
// 9, 10, 12, 13 and 27 (Ctrl-Z never reaches it: the text ends before), or at a line
// longer than 254 characters counted with its CR LF, where only that pair ends a line.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/vector_paths.h"

namespace filter {

/// The check of one stream, fed its text chunk by chunk.
class TextCheck {
 public:
  /// A check of a new stream on the path: byte by byte; 64 bytes at a time in 16-byte
  /// vectors (also on kBy32); by the masks of 64-byte vectors on kByShuffles.
  explicit TextCheck(platform::Path path) : path_(path) {}
  /// Takes the next chunk of the text; false once the text has failed.
  bool Take(std::string_view chunk);

 private:
  static constexpr uint64_t kLongest = 254;

  // The 64-byte groups of a chunk, from its start; returns where they end.
  size_t TakeBy64(const char* bytes, size_t size);
  size_t TakeByMasks(const char* bytes, size_t size);
  // The lines that end at the set bits of `ends` (the place of each LF after a CR), in
  // the 64 bytes from `at` of the chunk: only the first can be long.
  void Ends(size_t at, uint64_t ends);

  platform::Path path_;
  bool clean_ = true;             // no forbidden code so far
  uint64_t offset_ = 0;           // of the chunk in the text
  uint64_t lineStart_ = 0;        // where the line now read began
  uint64_t previousReturn_ = 0;   // 1 when the byte before the chunk's next was a CR
  bool tooLong_ = false;
};

}  // namespace filter
