#include "trline/substitute.h"

#include <string.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>

namespace trline {
namespace {

using platform::String255;

constexpr int kLineCapacity = 255;

// A run of at least this many translations is searched for with one automaton; shorter
// runs are tested translation by translation.
constexpr int kMinSearchGroup = 8;
// The most that one automaton's transition table may take.
constexpr size_t kSearchBudget = 1 << 20;

using ByteSet = std::array<uint64_t, 4>;

bool Contains(const ByteSet& set, unsigned char c) { return set[c >> 6] >> (c & 63) & 1; }

void Add(ByteSet* set, unsigned char c) { (*set)[c >> 6] |= uint64_t{1} << (c & 63); }

void AddAll(ByteSet* set, std::string_view text) {
  for (unsigned char c : text) Add(set, c);
}

// The first occurrence of `what` (not empty) in a text of at most a line's length. A
// plain scan for the first two bytes beats a general search, which first builds tables
// for the string, on texts this short.
const char* FindIn(const char* text, size_t length, std::string_view what) {
  const size_t m = what.size();
  if (m == 1) return static_cast<const char*>(std::memchr(text, what[0], length));
  if (length < m) return nullptr;
  const char first = what[0], second = what[1];
  const char* const last = text + (length - m);
  for (const char* p = text; p <= last; ++p) {
    if (p[0] == first && p[1] == second && std::memcmp(p + 2, what.data() + 2, m - 2) == 0) return p;
  }
  return nullptr;
}

// Where a replacement changed the line: from the first occurrence to the end of the last
// to-string put in (or the cut at 255 characters).
struct Changed {
  size_t begin = 0;
  size_t end = 0;
};

// Builds the replaced line into `out`, keeping its first 255 characters; false when the
// from-string does not occur.
bool Replace(std::string_view from, std::string_view to, std::string_view line, String255* out,
             Changed* changed = nullptr) {
  const char* text = line.data();
  const char* hit = FindIn(text, line.size(), from);
  if (!hit) return false;
  char result[kLineCapacity];
  size_t used = 0;
  auto append = [&](const char* bytes, size_t n) {
    n = std::min(n, kLineCapacity - used);
    std::memcpy(result + used, bytes, n);
    used += n;
  };
  size_t pos = 0;
  if (changed) changed->begin = static_cast<size_t>(hit - text);
  while (hit && used < kLineCapacity) {
    size_t at = static_cast<size_t>(hit - text);
    append(text + pos, at - pos);
    append(to.data(), to.size());
    pos = at + from.size();
    hit = FindIn(text + pos, line.size() - pos, from);
  }
  if (changed) changed->end = used;
  append(text + pos, line.size() - pos);
  out->Assign(std::string_view(result, used));
  return true;
}

// A translation of one byte into one byte or into nothing acts on each character alone
// and never makes the line longer, so a run of them is one map from byte to byte or
// nothing: the cut at 255 characters never comes into play.
bool IsByteToByteOrNothing(const table::TranslationString& from, const table::TranslationString& to) {
  return from.size() == 1 && to.size() <= 1;
}

constexpr uint64_t kHighBits = 0x8080808080808080ull;

}  // namespace

String255 Substitute(const table::TranslationString& from, const table::TranslationString& to,
                     const String255& line) {
  String255 result = line;
  if (!from.empty()) Replace(from.view(), to.view(), line.view(), &result);
  return result;
}

bool MultiSearch::Build(const std::vector<std::string_view>& strings, size_t budgetBytes) {
  // The classes: each byte that some string holds is a class of its own, the rest class 0.
  classOf_.fill(0);
  classes_ = 1;
  size_t totalLength = 0;
  for (std::string_view s : strings) {
    totalLength += s.size();
    for (unsigned char c : s) {
      if (classOf_[c] == 0) classOf_[c] = static_cast<uint16_t>(classes_++);
    }
  }
  if (strings.size() > kMaxStrings) return false;
  longest_ = 0;
  for (std::string_view s : strings) longest_ = std::max(longest_, s.size());
  // A power of two, so that a state's number is its row offset shifted.
  uint32_t actualClasses = classes_;
  for (classes_ = 1, shift_ = 0; classes_ < actualClasses; classes_ *= 2) ++shift_;
  const size_t maxStates = totalLength + 1;
  if (maxStates * classes_ * sizeof(uint32_t) > budgetBytes) return false;

  // The trie, with -1 for a missing child; state 0 is the root.
  std::vector<int32_t> child(maxStates * classes_, -1);
  std::vector<std::vector<uint16_t>> own(1);
  uint32_t states = 1;
  for (size_t i = 0; i < strings.size(); ++i) {
    if (strings[i].empty()) continue;  // occurs nowhere
    uint32_t s = 0;
    for (unsigned char c : strings[i]) {
      int32_t& t = child[s * classes_ + classOf_[c]];
      if (t < 0) {
        t = static_cast<int32_t>(states++);
        own.emplace_back();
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
      fail[static_cast<uint32_t>(t)] = 0;
      queue.push_back(static_cast<uint32_t>(t));
    }
  }
  while (!queue.empty()) {
    uint32_t s = queue.front();
    queue.pop_front();
    order.push_back(s);
    ends[s] = own[s];
    for (uint16_t e : ends[fail[s]]) ends[s].push_back(e);
    std::sort(ends[s].begin(), ends[s].end());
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
  uint32_t n = 0;
  number[0] = n++;
  for (uint32_t s : order) {
    if (ends[s].empty()) number[s] = n++;
  }
  firstEnding_ = n;
  endsStart_.assign(1, 0);
  ends_.clear();
  std::vector<uint32_t> byNumber(states);
  byNumber[0] = 0;
  for (uint32_t s : order) {
    if (ends[s].empty()) {
      byNumber[number[s]] = s;
    } else {
      number[s] = n;
      byNumber[n++] = s;
    }
  }
  for (uint32_t k = firstEnding_; k < states; ++k) {
    const std::vector<uint16_t>& e = ends[byNumber[k]];
    ends_.insert(ends_.end(), e.begin(), e.end());
    endsStart_.push_back(static_cast<uint32_t>(ends_.size()));
  }
  next_.assign(static_cast<size_t>(states) * classes_, 0);
  for (uint32_t k = 0; k < states; ++k) {
    for (uint32_t c = 0; c < classes_; ++c) {
      next_[k * classes_ + c] = number[static_cast<uint32_t>(child[byNumber[k] * classes_ + c])] * classes_;
    }
  }
  firstEndingRow_ = firstEnding_ * classes_;
  return true;
}

void MultiSearch::Collect(std::string_view text, int first, Found* found) const {
  uint32_t row = 0;
  const uint32_t* next = next_.data();
  for (unsigned char c : text) {
    row = next[row + classOf_[c]];
    if (row < firstEndingRow_) continue;
    const uint32_t k = (row >> shift_) - firstEnding_;
    for (uint32_t e = endsStart_[k]; e < endsStart_[k + 1]; ++e) {
      const unsigned index = ends_[e];
      if (static_cast<int>(index) >= first) (*found)[index >> 6] |= uint64_t{1} << (index & 63);
    }
  }
}

LineTranslator::LineTranslator(const table::TranslationTable& table) : table_(table) {
  for (int i = 0; i < table.count; ++i) {
    const table::TranslationString& from = table.from[i];
    const table::TranslationString& to = table.to[i];
    if (from.empty()) continue;  // occurs nowhere
    if (IsByteToByteOrNothing(from, to)) {
      if (stages_.empty() || stages_.back().kind != Stage::kMap) {
        ByteMap map;
        for (int c = 0; c < 256; ++c) map.to[c] = static_cast<uint8_t>(c);
        map.keep.fill(1);
        stages_.push_back({Stage::kMap, static_cast<int>(maps_.size())});
        maps_.push_back(map);
      }
      // Composing in table order: whatever has become `from` so far becomes `to`; a byte
      // deleted earlier stays deleted.
      ByteMap& map = maps_.back();
      for (int c = 0; c < 256; ++c) {
        if (!map.keep[c] || map.to[c] != from.byte(0)) continue;
        if (to.empty()) {
          map.keep[c] = 0;
        } else {
          map.to[c] = to.byte(0);
        }
      }
      continue;
    }
    if (stages_.empty() || stages_.back().kind != Stage::kGroup) {
      stages_.push_back({Stage::kGroup, i});
    }
    // A group holds consecutive translations, those with empty from-strings among them.
    Stage& group = stages_.back();
    group.count = i + 1 - group.index;
  }
  for (ByteMap& map : maps_) {
    for (int c = 0; c < 256; ++c) {
      if (!map.keep[c]) map.deletes = true;
      if (c < 128 && (!map.keep[c] || map.to[c] != c)) map.asciiUnchanged = false;
    }
  }
  for (Stage& stage : stages_) {
    if (stage.kind != Stage::kGroup || stage.count < kMinSearchGroup) continue;
    std::vector<std::string_view> froms;
    for (int i = stage.index; i < stage.index + stage.count; ++i) froms.push_back(table.from[i].view());
    MultiSearch search;
    if (!search.Build(froms, kSearchBudget)) continue;
    stage.search = static_cast<int>(searches_.size());
    searches_.push_back(std::move(search));
  }
}

void LineTranslator::ApplyMap(const ByteMap& map, String255* line) const {
  unsigned char* bytes = reinterpret_cast<unsigned char*>(line->data());
  const int n = line->size();
  int read = 0, written = 0;
  while (read < n) {
    // Text is mostly ASCII: where the map leaves it alone, eight bytes at a time pass
    // (moved down behind deleted bytes).
    if (map.asciiUnchanged) {
      while (read + 8 <= n) {
        uint64_t eight;
        std::memcpy(&eight, bytes + read, 8);
        if (eight & kHighBits) break;
        std::memcpy(bytes + written, &eight, 8);
        read += 8;
        written += 8;
      }
      if (read >= n) break;
    }
    // The byte is stored in any case and kept by counting it.
    const unsigned char c = bytes[read++];
    bytes[written] = map.to[c];
    written += map.keep[c];
  }
  line->SetSize(written);
}

void LineTranslator::ApplyGroup(const Stage& stage, String255* line) const {
  if (stage.search >= 0) {
    // Only the translations that occur change the line. `pending` holds every later
    // translation that occurs in the line as it stands (and perhaps some that no longer
    // do): at first all that occur in it. A replacement leaves the text before its first
    // occurrence and after its last to-string as it was, so what it makes occur anew
    // overlaps the part between, and a search of that part, widened by the longest
    // from-string less one on both sides, finds it.
    const MultiSearch& search = searches_[static_cast<size_t>(stage.search)];
    const size_t reach = search.longest() - 1;
    MultiSearch::Found pending = {};
    search.Collect(line->view(), 0, &pending);
    for (size_t word = 0; word < pending.size(); ++word) {
      while (pending[word] != 0) {
        const int k = static_cast<int>(word * 64) + std::countr_zero(pending[word]);
        pending[word] &= pending[word] - 1;
        const int i = stage.index + k;
        Changed changed;
        if (!Replace(table_.from[i].view(), table_.to[i].view(), line->view(), line, &changed)) continue;
        const size_t begin = changed.begin > reach ? changed.begin - reach : 0;
        const size_t end = std::min(changed.end + reach, static_cast<size_t>(line->size()));
        if (begin < end) search.Collect(line->view().substr(begin, end - begin), k + 1, &pending);
      }
    }
    return;
  }
  // The bytes present are worked out once, and grown by each to-string put in, so a
  // translation whose first byte is missing is skipped at once.
  ByteSet present = {};
  AddAll(&present, line->view());
  for (int i = stage.index; i < stage.index + stage.count; ++i) {
    const table::TranslationString& from = table_.from[i];
    if (from.empty() || !Contains(present, from.byte(0))) continue;
    const table::TranslationString& to = table_.to[i];
    if (Replace(from.view(), to.view(), line->view(), line)) AddAll(&present, to.view());
  }
}

void LineTranslator::Apply(String255* line) const {
  for (const Stage& stage : stages_) {
    if (stage.kind == Stage::kMap) {
      ApplyMap(maps_[static_cast<size_t>(stage.index)], line);
    } else {
      ApplyGroup(stage, line);
    }
  }
}

}  // namespace trline
