#include "trline/substitute.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace trline {
namespace {

using platform::String255;

// A run of at least this many translations is searched for with one automaton; shorter
// runs are tested translation by translation.
constexpr int kMinSearchGroup = 8;
// The most that one automaton's tables may take.
constexpr size_t kSearchBudget = 1 << 20;

using ByteSet = std::array<uint64_t, 4>;

bool Contains(const ByteSet& set, unsigned char c) { return set[c >> 6] >> (c & 63) & 1; }

void AddAll(ByteSet* set, std::string_view text) {
  for (unsigned char c : text) (*set)[c >> 6] |= uint64_t{1} << (c & 63);
}

bool IsByteToByteOrNothing(const table::TranslationString& from, const table::TranslationString& to) {
  return from.size() == 1 && to.size() <= 1;
}

}  // namespace

String255 Substitute(const table::TranslationString& from, const table::TranslationString& to,
                     const String255& line, bool* cut) {
  String255 result = line;
  bool wasCut = false;
  if (!from.empty()) {
    WorkLine work, replaced;
    LoadLine(line.view(), &work);
    uint8_t at[kLineCapacity];
    const int count = FindOccurrences<Scan::kVector>(work, from.view(), at);
    if (count > 0) {
      wasCut = ReplaceOccurrences(work, at, count, from.size(), to.view(), &replaced);
      result.Assign(replaced.view());
    }
  }
  if (cut) *cut = wasCut;
  return result;
}

LineTranslator::LineTranslator(const table::TranslationTable& table, bool plain)
    : table_(table),
      plain_(plain),
      mapApplier_(plain ? ByteMap::Appliers().front() : ByteMap::Appliers().back()) {
  for (int i = 0; i < table.count; ++i) {
    const table::TranslationString& from = table.from[i];
    const table::TranslationString& to = table.to[i];
    if (from.empty()) continue;  // occurs nowhere
    if (IsByteToByteOrNothing(from, to)) {
      if (stages_.empty() || stages_.back().kind != Stage::kMap) {
        stages_.push_back({Stage::kMap, static_cast<int>(maps_.size())});
        maps_.emplace_back();
      }
      maps_.back().Add(from.byte(0), to.view());
      continue;
    }
    onlyMaps_ = false;
    if (stages_.empty() || stages_.back().kind != Stage::kGroup) {
      stages_.push_back({Stage::kGroup, i});
    }
    // A group holds consecutive translations, those with empty from-strings among them.
    Stage& group = stages_.back();
    group.count = i + 1 - group.index;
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

bool LineTranslator::ApplyTranslation(int i, const uint8_t* at, int count, Lines* lines) const {
  const std::string_view from = table_.from[i].view(), to = table_.to[i].view();
  if (from.size() == to.size()) {
    for (int k = 0; k < count; ++k) std::memcpy(lines->line->bytes + at[k], to.data(), to.size());
    return false;
  }
  const bool cut = ReplaceOccurrences(*lines->line, at, count, static_cast<int>(from.size()), to, lines->spare);
  std::swap(lines->line, lines->spare);
  return cut;
}

template <Scan kScan>
bool LineTranslator::ApplyGroup(const Stage& stage, Lines* lines) const {
  if (stage.search >= 0) return ApplySearchedGroup<kScan>(stage, lines);
  // The bytes present are worked out once, and grown by each to-string put in, so a
  // translation whose first byte is missing is skipped at once.
  ByteSet present = {};
  AddAll(&present, lines->line->view());
  bool cut = false;
  uint8_t at[kLineCapacity];
  for (int i = stage.index; i < stage.index + stage.count; ++i) {
    const table::TranslationString& from = table_.from[i];
    if (from.empty() || !Contains(present, from.byte(0))) continue;
    const int count = FindOccurrences<kScan>(*lines->line, from.view(), at);
    if (count == 0) continue;
    cut |= ApplyTranslation(i, at, count, lines);
    AddAll(&present, table_.to[i].view());
  }
  return cut;
}

// Only the translations that occur change the line. `pending` holds every later
// translation that occurs in the line as it stands, and perhaps some that no longer do:
// at first all that occur in it. Text that a replacement leaves as it was holds only
// occurrences that were there before, so what occurs anew overlaps a to-string put in, or
// joins the two sides of a from-string taken out; only there is the line searched again.
template <Scan kScan>
bool LineTranslator::ApplySearchedGroup(const Stage& stage, Lines* lines) const {
  const MultiSearch& search = searches_[static_cast<size_t>(stage.search)];
  MultiSearch::Found pending = {};
  search.Collect(lines->line->view(), &pending);
  bool cut = false;
  uint8_t at[kLineCapacity];
  for (size_t word = 0; word < pending.size(); ++word) {
    while (pending[word] != 0) {
      const int k = static_cast<int>(word * 64) + std::countr_zero(pending[word]);
      const int i = stage.index + k;
      const std::string_view from = table_.from[i].view();
      const int count = FindOccurrences<kScan>(*lines->line, from, at);
      if (count > 0) {
        cut |= ApplyTranslation(i, at, count, lines);
        const WorkLine& line = *lines->line;
        const int toSize = table_.to[i].size();
        const int growth = toSize - static_cast<int>(from.size());
        for (int n = 0; n < count; ++n) {
          const int put = at[n] + n * growth;  // where the to-string stands now
          if (put >= line.size) break;         // beyond the cut
          if (toSize > 0) {
            search.CollectOverlapping(line.view(), put, std::min(put + toSize, line.size), &pending);
          } else if (put > 0) {
            search.CollectOverlapping(line.view(), put - 1, put + 1, &pending);
          }
        }
      }
      // This translation and those before it are done.
      pending[word] &= ~((uint64_t{2} << (k & 63)) - 1);
    }
  }
  return cut;
}

template <Scan kScan>
bool LineTranslator::ApplyStages(Lines* lines) const {
  bool cut = false;
  for (const Stage& stage : stages_) {
    if (stage.kind == Stage::kMap) {
      WorkLine& work = *lines->line;
      work.size = mapApplier_(maps_[static_cast<size_t>(stage.index)], work.bytes, work.size);
    } else {
      cut |= ApplyGroup<kScan>(stage, lines);
    }
  }
  return cut;
}

bool LineTranslator::Apply(String255* line) const {
  if (onlyMaps_) {
    for (const Stage& stage : stages_) {
      line->SetSize(mapApplier_(maps_[static_cast<size_t>(stage.index)], line->data(), line->size()));
    }
    return false;
  }
  WorkLine first, second;
  LoadLine(line->view(), &first);
  Lines lines = {&first, &second};
  const bool cut = plain_ ? ApplyStages<Scan::kPlain>(&lines) : ApplyStages<Scan::kVector>(&lines);
  line->Assign(lines.line->view());
  return cut;
}

}  // namespace trline
