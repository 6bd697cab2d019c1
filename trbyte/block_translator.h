// One block of source bytes translated at a time: every byte becomes its output string.
// Most bytes of a text stay as they are, so the vector path finds, 64 bytes at a time,
// the few that change and copies the runs between them whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/vector_paths.h"
#include "table/translation_table.h"

namespace trbyte {

class BlockTranslator {
 public:
  /// Prepares the output string of each byte value.
  explicit BlockTranslator(const std::array<table::TranslationString, 256>& output);
  /// The most bytes that a block of `size` bytes becomes under any table, with the room
  /// the copies need.
  static size_t OutputRoom(size_t size) { return size * table::kMaxStringLength + 64; }
  /// The same under this table: its longest output a byte, and the room of the copies
  /// (none of them stores more than 64 bytes past the output so far).
  size_t OutputRoomFor(size_t size) const { return size * static_cast<size_t>(longest_) + 64; }
  /// Writes the translation of the block to `out` (OutputRoom(block.size()) bytes) on the
  /// path, and returns its size: byte by byte; 64 bytes at a time in 16-byte vectors (also
  /// on kBy32); by the 64-byte permutes and compressions of kByShuffles where no output is
  /// longer than four bytes (the others go as by 16).
  size_t Translate(platform::Path path, std::string_view block, char* out) const;

 private:
  // An output string with room behind it, copied as one 32-byte move (its size is in
  // sizes_).
  struct Unit {
    char bytes[32];
  };
  static constexpr size_t kMaxCompared = 4;

  size_t TranslatePlainly(std::string_view block, char* out) const;
  size_t TranslateBy16(std::string_view block, char* out) const;
  size_t TranslateByShuffles(std::string_view block, char* out) const;
  size_t OneToOne(std::string_view block, char* out) const;
  size_t ToStrings(std::string_view block, char* out) const;
  template <bool kCompared, bool kShortUnits>
  size_t ToStringsBy64(const unsigned char* in, size_t n, char* out, size_t* taken) const;
  template <bool kCompared>
  unsigned Changing(const unsigned char* sixteen) const;
  template <bool kCompared>
  uint64_t Changing64(const unsigned char* in) const;
  template <int kPlaces>
  size_t ShortStrings(const unsigned char* in, size_t n, char* out, size_t* taken) const;
  template <int kPlaces, bool kOnlyHigh, bool kSparse>
  size_t ShortStringsByShuffles(const unsigned char* in, size_t n, char* out, size_t* taken) const;

  std::unique_ptr<Unit[]> units_;
  std::array<uint8_t, 256> sizes_;     // of each output
  std::array<std::array<uint8_t, 256>, 4> planes_;  // byte k of each output, k < 4
  std::array<uint32_t, 256> short_;    // the first four bytes of each output
  std::array<uint8_t, 256> to_;  // the one byte of each output, where every one has one
  bool oneToOne_ = true;
  int longest_ = 0;  // the size of the longest output
  // No output longer than 4 bytes, as a code page into UTF-8.
  bool ShortUnits() const { return longest_ <= 4; }
  // The byte values that change: those from 128 up (when `highChange_`) and up to
  // kMaxCompared others, compared one by one; `everyByte_` when they are more.
  bool highChange_ = false;
  bool everyByte_ = false;
  size_t compared_ = 0;
  std::array<uint8_t, kMaxCompared> comparedValues_ = {};
};

}  // namespace trbyte
