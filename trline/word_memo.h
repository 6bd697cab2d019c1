// The translations of recent words, kept for when the words come again: within a run of
// translations a word's result depends on its bytes alone, and text repeats its words.
// Where words of a size seldom come again, the memo stops being asked for them for a
// while: short words of a text come again, long ones often never.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace trline {

/// What a word became, as a memo keeps it.
struct MemoResult {
  /// In the memo, a WorkLine or the line: storage with 32 bytes of room behind.
  std::string_view bytes;
  /// The longest the word got on the way.
  int longest;
  /// True when it stayed as it was.
  bool unchanged;
  /// What its course showed at its two ends (PhraseWords::Sides), where that was asked.
  uint8_t sides = 0;
};

/// A memo of words of up to kWordBytes bytes, each kept in an entry of kEntryBytes
/// bytes with its result; WordMemo and PartMemo below are the two in use.
template <int kWordBytes, int kEntryBytes>
class BasicMemo {
  static constexpr int kKeyWords = (kWordBytes + 7) / 8;
  static constexpr int kResultRoom = kEntryBytes - 8 * kKeyWords - 7;

 public:
  /// A memo of 2^(bucketBits + 1) words, bucketBits from 1 to 15, that rests for the
  /// words of a size when fewer than `leastHits` percent of their lookups find them.
  explicit BasicMemo(int bucketBits = 12, uint32_t leastHits = 25)
      : bucketBits_(bucketBits), leastHits_(kCheckEvery * leastHits / 100) {}

  /// The longest word kept, and the longest result.
  static constexpr int kMaxWord = kWordBytes;
  static constexpr int kMaxResult = kResultRoom < 32 ? kResultRoom : 32;

  /// What a word became.
  using Result = MemoResult;

  /// True when the memo is worth asking for a word of this size now; a word too long is
  /// never kept.
  bool InUse(int wordSize) {
    if (wordSize > kMaxWord) return false;
    uint32_t& pause = bySize_[wordSize].pause;
    if (pause > 0) {
      --pause;
      return false;
    }
    return true;
  }
  /// Looks the word up (InUse must hold); true with *result set when it is kept. The
  /// word stands in a WorkLine: kMaxWord bytes (rounded up to 8) from its start are read.
  /// A word kept with one `context` (below 2^24: what else its result depends on) is
  /// not found with another.
  bool Find(std::string_view word, Result* result, uint32_t context = 0);
  /// Keeps what the word became (InUse must hold; a result too long, or a word that got
  /// longer than a line on the way, is not kept).
  void Keep(std::string_view word, const Result& result, uint32_t context = 0);

 private:
  struct Key {
    uint64_t words[kKeyWords];
    uint32_t tag;  // the size, and the context above it
  };
  // A result is read in one 32-byte move, which may go on into the next entry: there is
  // one more entry behind the last.
  struct alignas(kEntryBytes) Entry {
    uint64_t key[kKeyWords];
    uint32_t tag;  // 0: empty (no word is empty)
    uint8_t resultSize;
    uint8_t longest;
    uint8_t flags;  // unchanged, then the sides above it
    char result[kResultRoom];
  };
  static_assert(sizeof(Entry) == kEntryBytes && kEntryBytes >= 32);
  // Each size is judged on this many lookups of its own, so that the many sizes of long
  // words, which never come again, cost few lookups before they rest; and the rest is
  // long against it.
  static constexpr uint32_t kCheckEvery = 1024;
  static constexpr uint32_t kPauseFor = 1 << 16;

  static Key KeyOf(std::string_view word, uint32_t context);
  size_t BucketOf(const Key& key) const;
  static bool Holds(const Entry& entry, const Key& key);

  // Of the words of one size: how the last lookups went, and how many more words the
  // memo is not asked for.
  struct SizeCount {
    uint32_t lookups = 0;
    uint32_t hits = 0;
    uint32_t pause = 0;
  };

  int bucketBits_;      // of the number of buckets, of two entries each
  uint32_t leastHits_;  // of kCheckEvery lookups
  std::unique_ptr<Entry[]> entries_;  // made on first use
  SizeCount bySize_[kWordBytes + 1] = {};
};

/// Words of up to 24 bytes, each in a cache line with a result of up to 32.
using WordMemo = BasicMemo<24, 64>;
/// Pieces of words of up to 8 bytes, two to a cache line, with results of up to 17.
using PartMemo = BasicMemo<8, 32>;

extern template class BasicMemo<24, 64>;
extern template class BasicMemo<8, 32>;

}  // namespace trline
