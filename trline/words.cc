/*
 * Derives from a run's from-strings which bytes form words and which join the words of a phrase,
 * and recognises parts of phrases at one side of a text. Build thins out the joins until none
 * breaks a rule, then cuts each from-string at those left and files the parts in two sets. Add and
 * AtSideLonger share an array ordered by bucket.
 */
#include "trline/words.h"

#include <cstring>

namespace trline {
namespace {

bool IsLetterOrDigit(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 32) >= 'a' && (c | 32) <= 'z'); }

}  // namespace

void PartSet::Add(std::string_view part) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(part.data());
  if (part.size() == 1) {
    ones_.Add(bytes[0]);
    return;
  }
  Part entry = {};
  // The key is the two bytes at the side searched: "abc" is keyed by "bc" in a set for ends, by
  // "ab" in one for starts.
  entry.key = static_cast<uint16_t>(KeyOf(atEnd_ ? bytes + part.size() - 2 : bytes));
  entry.size = static_cast<uint8_t>(std::min(part.size(), sizeof entry.bytes));
  std::memcpy(entry.bytes, bytes, entry.size);
  twos_[entry.key >> 6] |= uint64_t{1} << (entry.key & 63);
  const unsigned bucket = BucketOf(entry.key);
  // The entry goes in at the end of its bucket, so every later start, up to the closing one at
  // index 256, moves by one.
  longer_.insert(longer_.begin() + bucketStart_[bucket + 1], entry);
  for (unsigned b = bucket + 1; b < bucketStart_.size(); ++b) ++bucketStart_[b];
}

bool PartSet::AtSideLonger(const unsigned char* text, int size, unsigned key) const {
  const unsigned bucket = BucketOf(key);
  for (int n = bucketStart_[bucket]; n < bucketStart_[bucket + 1]; ++n) {
    const Part& part = longer_[static_cast<size_t>(n)];
    // A bucket can hold several keys, and a part longer than the text would be compared outside
    // it.
    if (part.key != key || part.size > size) continue;
    const unsigned char* at = atEnd_ ? text + size - part.size : text;
    int p = 0;
    while (p < part.size && at[p] == part.bytes[p]) ++p;
    if (p == part.size) return true;
  }
  return false;
}

bool PhraseWords::Build(const std::vector<std::string_view>& froms) {
  ByteSet held;
  for (std::string_view from : froms) held.AddAll(from);
  // The joins are blanks and punctuation, of the ASCII bytes: the bytes that separate
  // words in text.
  joins_ = {};
  for (int c = 0; c < 128; ++c) {
    if (held.Has(static_cast<unsigned char>(c)) && !IsLetterOrDigit(static_cast<unsigned char>(c))) {
      joins_.Add(static_cast<unsigned char>(c));
    }
  }
  // A join stands between two parts of a phrase that are not empty: none at the end of a
  // from-string, none beside another.
  auto drop = [&](unsigned char c) { joins_.bits[c >> 6] &= ~(uint64_t{1} << (c & 63)); };
  for (std::string_view from : froms) {
    if (from.empty()) continue;
    drop(static_cast<unsigned char>(from.front()));
    drop(static_cast<unsigned char>(from.back()));
  }
  // Each change takes a byte out of joins_, so the loop ends. A dropped join becomes a byte of
  // words, which can widen their range over further joins, hence another round.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::string_view from : froms) {
      for (size_t p = 1; p < from.size(); ++p) {
        const auto a = static_cast<unsigned char>(from[p - 1]), b = static_cast<unsigned char>(from[p]);
        if (joins_.Has(a) && joins_.Has(b)) {
          drop(a);
          drop(b);
          changed = true;
        }
      }
    }
    words_ = {};
    for (int c = 0; c < 256; ++c) {
      if (held.Has(static_cast<unsigned char>(c)) && !joins_.Has(static_cast<unsigned char>(c))) {
        words_.Add(static_cast<unsigned char>(c));
      }
    }
    // Where the words are marked by their range, a join inside it is a byte of words.
    if (words_.Narrow()) {
      // With "A_b" the range is 65 to 98 and holds '_' (95), which therefore stops being a join.
      for (int c = words_.lowest; c <= words_.highest; ++c) {
        if (joins_.Has(static_cast<unsigned char>(c))) {
          drop(static_cast<unsigned char>(c));
          changed = true;
        }
      }
    }
  }
  before_ = PartSet(true);
  after_ = PartSet(false);
  bool phrases = false;
  for (std::string_view from : froms) {
    size_t begin = 0;
    // The pass at p == from.size() closes the last part: "a b c" puts "a" and "b" in before_, "b"
    // and "c" in after_.
    for (size_t p = 0; p <= from.size(); ++p) {
      if (p < from.size() && !joins_.Has(static_cast<unsigned char>(from[p]))) continue;
      const std::string_view part = from.substr(begin, p - begin);
      if (p < from.size()) {
        phrases = true;
        before_.Add(part);
      }
      if (begin > 0) after_.Add(part);
      begin = p + 1;
    }
  }
  return phrases;
}

}  // namespace trline
