#include "trline/multi_search.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <type_traits>

#include "platform/vector_paths.h"

namespace trline {
namespace {

typedef uint64_t Words2 __attribute__((vector_size(16)));
typedef uint64_t Words4 __attribute__((vector_size(32)));

using platform::Path;

// A set being gathered, held in registers: word by word on the plain path, else as
// vectors of two words (or of four on kBy32, in code made for processors that have them).
template <int kWords, Path kPath>
struct Gathered {
  using Part = std::conditional_t<kWords == 1 || kPath == Path::kPlain, uint64_t,
                                  std::conditional_t<kPath == Path::kBy32 && kWords >= 4, Words4, Words2>>;
  static constexpr int kParts = static_cast<int>(kWords * sizeof(uint64_t) / sizeof(Part));
  Part parts[kParts] = {};

  void Add(const uint64_t* set) {
#pragma GCC unroll 4
    for (int i = 0; i < kParts; ++i) {
      Part part;
      std::memcpy(&part, reinterpret_cast<const char*>(set) + i * sizeof(Part), sizeof part);
      parts[i] |= part;
    }
  }
  bool Any() const {
    uint64_t any[sizeof(Part) / sizeof(uint64_t)];
    Part all = parts[0];
    for (int i = 1; i < kParts; ++i) all |= parts[i];
    std::memcpy(any, &all, sizeof any);
    uint64_t result = 0;
    for (uint64_t a : any) result |= a;
    return result != 0;
  }
  void AddTo(MultiSearch::Found* found) const {
    uint64_t words[kWords];
    std::memcpy(words, parts, sizeof words);
    for (int w = 0; w < kWords; ++w) (*found)[w] |= words[w];
  }
};

}  // namespace

bool MultiSearch::Build(const std::vector<std::string_view>& strings, size_t budgetBytes) {
  if (strings.size() > kMaxStrings) return false;
  // The classes: each byte that some string holds is a class of its own, the rest class 0.
  classOf_.fill(0);
  lowest_ = 255;
  highest_ = 0;
  uint32_t actualClasses = 1;
  size_t totalLength = 0;
  longest_ = 0;
  shortest_ = 0;
  for (std::string_view s : strings) {
    totalLength += s.size();
    longest_ = std::max(longest_, s.size());
    if (!s.empty() && (shortest_ == 0 || s.size() < shortest_)) shortest_ = s.size();
    for (unsigned char c : s) {
      if (classOf_[c] == 0) classOf_[c] = static_cast<uint16_t>(actualClasses++);
      lowest_ = std::min(lowest_, c);
      highest_ = std::max(highest_, c);
    }
  }
  // A power of two, so that a state's number is its row offset shifted.
  for (classes_ = 1, shift_ = 0; classes_ < actualClasses; classes_ *= 2) ++shift_;
  // The words of a set: a power of two, so that the collecting loop is unrolled.
  for (words_ = 1; static_cast<size_t>(words_) * 64 < strings.size(); words_ *= 2) {
  }
  ChooseCollect();
  const size_t maxStates = totalLength + 1;  // at most 512 * 25 + 1, numbered in 16 bits
  if (maxStates * (classes_ * sizeof(uint16_t) + words_ * sizeof(uint64_t) + 1) > budgetBytes) return false;

  // The trie, with -1 for a missing child; state 0 is the root.
  std::vector<int32_t> child(maxStates * classes_, -1);
  std::vector<std::vector<uint16_t>> own(1);
  std::vector<uint8_t> depth(1, 0);
  uint32_t states = 1;
  for (size_t i = 0; i < strings.size(); ++i) {
    if (strings[i].empty()) continue;  // occurs nowhere
    uint32_t s = 0;
    for (unsigned char c : strings[i]) {
      int32_t& t = child[s * classes_ + classOf_[c]];
      if (t < 0) {
        t = static_cast<int32_t>(states++);
        own.emplace_back();
        depth.push_back(static_cast<uint8_t>(depth[s] + 1));
      }
      s = static_cast<uint32_t>(t);
    }
    own[s].push_back(static_cast<uint16_t>(i));
  }

  // Breadth first: the failure link of each state, every missing transition taken from
  // the failure state's, and the strings that end at a state (its own and those of its
  // failure state, which are suffixes of it).
  std::vector<uint32_t> fail(states, 0);
  std::vector<uint32_t> order;
  order.reserve(states);
  std::vector<std::vector<uint16_t>> ends(states);
  std::deque<uint32_t> queue;
  for (uint32_t c = 0; c < classes_; ++c) {
    int32_t& t = child[c];
    if (t < 0) {
      t = 0;
    } else {
      queue.push_back(static_cast<uint32_t>(t));
    }
  }
  while (!queue.empty()) {
    uint32_t s = queue.front();
    queue.pop_front();
    order.push_back(s);
    ends[s] = own[s];
    for (uint16_t e : ends[fail[s]]) ends[s].push_back(e);
    for (uint32_t c = 0; c < classes_; ++c) {
      int32_t& t = child[s * classes_ + c];
      int32_t viaFail = child[fail[s] * classes_ + c];
      if (t < 0) {
        t = viaFail;
      } else {
        fail[static_cast<uint32_t>(t)] = static_cast<uint32_t>(viaFail);
        queue.push_back(static_cast<uint32_t>(t));
      }
    }
  }

  // Numbering: the root first, then the states where nothing ends, then the ending ones,
  // so that one comparison tells whether a state ends a string.
  std::vector<uint32_t> number(states);
  std::vector<uint32_t> byNumber(states);
  uint32_t n = 1;
  for (uint32_t s : order) {
    if (ends[s].empty()) byNumber[number[s] = n++] = s;
  }
  firstEnding_ = n;
  for (uint32_t s : order) {
    if (!ends[s].empty()) byNumber[number[s] = n++] = s;
  }
  ends_.assign(static_cast<size_t>(states) * words_, 0);
  for (uint32_t k = firstEnding_; k < states; ++k) {
    uint64_t* set = &ends_[static_cast<size_t>(k) * words_];
    for (uint16_t e : ends[byNumber[k]]) set[e >> 6] |= uint64_t{1} << (e & 63);
  }
  next_.assign(static_cast<size_t>(states) * classes_, 0);
  depth_.assign(states, 0);
  for (uint32_t k = 0; k < states; ++k) {
    depth_[k] = depth[byNumber[k]];
    for (uint32_t c = 0; c < classes_; ++c) {
      next_[k * classes_ + c] = static_cast<uint16_t>(number[static_cast<uint32_t>(child[byNumber[k] * classes_ + c])]);
    }
  }
  return true;
}

// Taken whole into the loop compiled for AVX2: a copy of its own would be built without
// AVX2, and its 32-byte sets made of 16-byte halves (a third slower on the pieces).
template <int kWords, Path kPath>
[[gnu::always_inline]] inline void MultiSearch::CollectInto(std::string_view text, Found* found) const {
  Gathered<kWords, kPath> gathered;
  uint32_t state = 0;
  const uint16_t* next = next_.data();
  // Every state has its set, empty where nothing ends: no branch that the text decides.
  const uint64_t* ends = ends_.data();
  for (unsigned char c : text) {
    state = next[(state << shift_) + classOf_[c]];
    gathered.Add(ends + static_cast<size_t>(state) * kWords);
  }
  gathered.AddTo(found);
}

#if defined(XLT_AVX2)
template <int kWords>
XLT_AVX2 void MultiSearch::CollectBy32Into(std::string_view text, Found* found) const {
  CollectInto<kWords, Path::kBy32>(text, found);
}
#else
template <int kWords>
void MultiSearch::CollectBy32Into(std::string_view text, Found* found) const {
  CollectInto<kWords, Path::kBy16>(text, found);
}
#endif

template <int kWords>
void MultiSearch::CollectOverlappingInto(std::string_view line, int begin, int end, Found* found) const {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(line.data());
  const int size = static_cast<int>(line.size());
  // A match that overlaps begins at most the longest string less one before `begin`,
  // and after any byte that no string holds.
  int start = begin;
  const int farthest = std::max(0, begin - static_cast<int>(longest_) + 1);
  while (start > farthest && classOf_[bytes[start - 1]] != 0) --start;
  Gathered<kWords, Path::kBy16> gathered;
  uint32_t state = 0;
  const uint16_t* next = next_.data();
  for (int p = start; p < size; ++p) {
    state = next[(state << shift_) + classOf_[bytes[p]]];
    if (state >= firstEnding_) {
      gathered.Add(&ends_[static_cast<size_t>(state) * kWords]);
    }
    // Every match still to come begins where the match in progress does, or later.
    if (p + 1 - depth_[state] >= end) break;
  }
  gathered.AddTo(found);
}

void MultiSearch::ChooseCollect() {
  const bool plain = path_ == Path::kPlain;
  const bool by32 = path_ >= Path::kBy32;
  switch (words_) {
    case 1:
      collect_ = &MultiSearch::CollectInto<1, Path::kPlain>;
      break;
    case 2:
      collect_ = plain ? &MultiSearch::CollectInto<2, Path::kPlain> : &MultiSearch::CollectInto<2, Path::kBy16>;
      break;
    case 4:
      collect_ = plain  ? &MultiSearch::CollectInto<4, Path::kPlain>
                 : by32 ? &MultiSearch::CollectBy32Into<4>
                        : &MultiSearch::CollectInto<4, Path::kBy16>;
      break;
    default:
      collect_ = plain  ? &MultiSearch::CollectInto<8, Path::kPlain>
                 : by32 ? &MultiSearch::CollectBy32Into<8>
                        : &MultiSearch::CollectInto<8, Path::kBy16>;
      break;
  }
}

void MultiSearch::CollectOverlapping(std::string_view line, int begin, int end, Found* found) const {
  switch (words_) {
    case 1:
      return CollectOverlappingInto<1>(line, begin, end, found);
    case 2:
      return CollectOverlappingInto<2>(line, begin, end, found);
    case 4:
      return CollectOverlappingInto<4>(line, begin, end, found);
    default:
      return CollectOverlappingInto<8>(line, begin, end, found);
  }
}

}  // namespace trline
