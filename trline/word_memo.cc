#include "trline/word_memo.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "trline/occurrences.h"

namespace trline {

namespace {

// Per size, the masks that keep a word's bytes of its key words on a little-endian
// machine.
struct Masks {
  static constexpr int kMaxWord = 24;
  uint64_t of[kMaxWord + 1][3];
  constexpr Masks() : of() {
    for (int size = 0; size <= kMaxWord; ++size) {
      for (int i = 0; i < 3; ++i) {
        const int n = size - 8 * i;
        of[size][i] = n >= 8 ? ~uint64_t{0} : n <= 0 ? 0 : (uint64_t{1} << (8 * n)) - 1;
      }
    }
  }
};
constexpr Masks kMasks;

constexpr uint64_t kMultipliers[3] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull};

}  // namespace

// The word's bytes in the key words, zero behind its end: on a little-endian machine by
// masks, without a branch on the size.
template <int kWordBytes, int kEntryBytes>
typename BasicMemo<kWordBytes, kEntryBytes>::Key BasicMemo<kWordBytes, kEntryBytes>::KeyOf(std::string_view word,
                                                                                            uint32_t context) {
  static_assert(kWordBytes <= Masks::kMaxWord);
  const size_t size = word.size();
  Key key = {{}, static_cast<uint32_t>(size) | context << 8};
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(key.words, word.data(), sizeof key.words);
    for (int i = 0; i < kKeyWords; ++i) key.words[i] &= kMasks.of[size][i];
  } else {
    char bytes[sizeof key.words] = {};
    std::memcpy(bytes, word.data(), size);
    std::memcpy(key.words, bytes, sizeof key.words);
  }
  return key;
}

template <int kWordBytes, int kEntryBytes>
size_t BasicMemo<kWordBytes, kEntryBytes>::BucketOf(const Key& key) const {
  uint64_t h = key.tag * 0xBF58476D1CE4E5B9ull;
  for (int i = 0; i < kKeyWords; ++i) h += key.words[i] * kMultipliers[i];
  return static_cast<size_t>(h >> (64 - bucketBits_));
}

// Without a branch: the words of text have every length, and most are found.
template <int kWordBytes, int kEntryBytes>
bool BasicMemo<kWordBytes, kEntryBytes>::Holds(const Entry& entry, const Key& key) {
  uint64_t differ = entry.tag ^ key.tag;
  for (int i = 0; i < kKeyWords; ++i) differ |= entry.key[i] ^ key.words[i];
  return differ == 0;
}

template <int kWordBytes, int kEntryBytes>
bool BasicMemo<kWordBytes, kEntryBytes>::Find(std::string_view word, Result* result, uint32_t context) {
  if (!entries_) entries_ = std::make_unique<Entry[]>((size_t{2} << bucketBits_) + 1);
  // Now and then the memo looks back: when few words of this size came again, it rests
  // for them.
  SizeCount& count = bySize_[word.size()];
  if (++count.lookups == kCheckEvery) {
    if (count.hits < leastHits_) count.pause = kPauseFor;
    count.lookups = count.hits = 0;
  }
  const Key key = KeyOf(word, context);
  const Entry* bucket = &entries_[2 * BucketOf(key)];
  const bool first = Holds(bucket[0], key), second = Holds(bucket[1], key);
  if (!(first | second)) return false;
  const Entry* entry = first ? &bucket[0] : &bucket[1];
  ++count.hits;
  *result = {std::string_view(entry->result, entry->resultSize), entry->longest, (entry->flags & 1) != 0,
             static_cast<uint8_t>(entry->flags >> 1)};
  return true;
}

template <int kWordBytes, int kEntryBytes>
void BasicMemo<kWordBytes, kEntryBytes>::Keep(std::string_view word, const Result& result, uint32_t context) {
  // A word that passed 255 characters on the way is never looked up: its line is
  // translated whole.
  if (result.bytes.size() > kMaxResult || result.longest > 255) return;
  if (!entries_) entries_ = std::make_unique<Entry[]>((size_t{2} << bucketBits_) + 1);
  const Key key = KeyOf(word, context);
  Entry* bucket = &entries_[2 * BucketOf(key)];
  // The newer word takes the first place, the one there moves to the second.
  bucket[1] = bucket[0];
  Entry& entry = bucket[0];
  std::memcpy(entry.key, key.words, sizeof entry.key);
  entry.tag = key.tag;
  entry.resultSize = static_cast<uint8_t>(result.bytes.size());
  entry.longest = static_cast<uint8_t>(result.longest);
  entry.flags = static_cast<uint8_t>(uint8_t{result.unchanged} | result.sides << 1);
  // The bound, which the test above already holds, lets the compiler see the copy fits.
  CopyBytes(entry.result, result.bytes.data(), std::min<int>(entry.resultSize, kMaxResult));
}

template class BasicMemo<24, 64>;
template class BasicMemo<8, 32>;

}  // namespace trline
