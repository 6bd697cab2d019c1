#include "trline/substitute.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/byte_vectors.h"

namespace trline {
namespace {

using platform::Path;
using platform::String255;

// A run of at least this many translations is searched for with one automaton; shorter
// runs are tested translation by translation.
constexpr int kMinSearchGroup = 8;
// The most that one automaton's tables may take.
constexpr size_t kSearchBudget = 1 << 20;
// The memo of words holds 2^(this + 1) of them, and rests for the words of a size where
// fewer than this percent of them come again: a word missed costs its lookup and its
// keeping on top of its translation, and with the pieces of words remembered on their
// own, a word memo that finds less than half of them costs more than it saves.
constexpr int kWordMemoBits = 12;
constexpr uint32_t kWordMemoLeastHits = 50;
// The memo of pieces of words holds 2^(this + 1) of them, two to a cache line, and rests
// for the pieces of a size where fewer than a quarter come again.
constexpr int kPartMemoBits = 12;
// What a test of one translation that finds nothing costs, and a search of the
// automaton, in rough cycles for text of `size` bytes: a search pays where it spares
// several such tests, and where every translation occurs it spares none.
constexpr int FindCost(int size) { return 16 + size / 4; }
constexpr int SearchCost(int size) { return 16 + 4 * size; }

bool IsByteToByteOrNothing(const table::TranslationString& from, const table::TranslationString& to) {
  return from.size() == 1 && to.size() <= 1;
}

// Keeps of a set only the translations after the k-th.
void KeepAfter(int k, MultiSearch::Found* set) {
  const size_t word = static_cast<size_t>(k >> 6);
  for (size_t w = 0; w < word; ++w) (*set)[w] = 0;
  (*set)[word] &= ~((uint64_t{2} << (k & 63)) - 1);
}

// Appends n bytes (from storage with a WorkLine's room) to the line; false, leaving it as
// it was, when they do not fit in 255 characters.
bool Append(WorkLine* out, const char* bytes, int n) {
  if (out->size + n > kLineCapacity) return false;
  CopyWithRoom(out->bytes + out->size, bytes, n);
  out->size += n;
  return true;
}

// A text that translations change one after another: at first the text itself, which
// is never written, then the one of two buffers that the last replacement made.
struct Course {
  Course(const char* text, int n) : bytes(text), size(n), longest(n) {}
  /// Puts `to` in at the `count` occurrences of `fromSize` bytes at `at`; false when
  /// that cut the text.
  [[gnu::always_inline]] bool Replace(const uint8_t* at, int count, int fromSize, const char* to, int toSize) {
    if (current != nullptr && fromSize == toSize) {
      PutOverAll(current->bytes, at, count, to, toSize);
      return true;
    }
    WorkLine* next = current == &buffers[0] ? &buffers[1] : &buffers[0];
    if (ReplaceOccurrences(bytes, size, at, count, fromSize, std::string_view(to, static_cast<size_t>(toSize)), next)) {
      return false;
    }
    current = next;
    bytes = current->bytes;
    size = current->size;
    longest = std::max(longest, size);
    return true;
  }

  const char* bytes;
  int size;
  int longest;  // the longest the text got
  WorkLine buffers[2];
  WorkLine* current = nullptr;
};

// Ends `out`, where `written` bytes stand, with the line's bytes from `copied` on; false,
// leaving it, where nothing was put in it: no word changed (one that did ends past 0).
bool EndWithRest(const WorkLine& line, int copied, int written, WorkLine* out) {
  if (copied == 0) return false;
  CopyWithRoom(out->bytes + written, line.bytes + copied, line.size - copied);
  out->size = written + line.size - copied;
  ClearBehind(out);
  return true;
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
    const int count = FindOccurrences(platform::BestPath(), work, from.view(), at);
    if (count > 0) {
      char padded[32] = {};
      std::memcpy(padded, to.data(), static_cast<size_t>(to.size()));
      wasCut = ReplaceOccurrences(work, at, count, from.size(), std::string_view(padded, static_cast<size_t>(to.size())), &replaced);
      result.Assign(replaced.view());
    }
  }
  if (cut) *cut = wasCut;
  return result;
}

LineTranslator::LineTranslator(const table::TranslationTable& table, platform::Path path)
    : table_(table), path_(path), mapApplier_(ByteMap::ApplierFor(path)) {
  pieces_.resize(static_cast<size_t>(table.count));
  for (int i = 0; i < table.count; ++i) {
    Piece& piece = pieces_[static_cast<size_t>(i)];
    std::memset(&piece, 0, sizeof piece);
    std::memcpy(piece.from, table.from[i].data(), static_cast<size_t>(table.from[i].size()));
    std::memcpy(piece.to, table.to[i].data(), static_cast<size_t>(table.to[i].size()));
    piece.fromSize = static_cast<uint8_t>(table.from[i].size());
    piece.toSize = static_cast<uint8_t>(table.to[i].size());
  }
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
  for (const ByteMap& map : maps_) ascii_ = ascii_ && map.asciiUnchanged();
  for (Stage& stage : stages_) {
    if (stage.kind != Stage::kGroup || stage.count < kMinSearchGroup) continue;
    std::vector<std::string_view> froms;
    for (int i = stage.index; i < stage.index + stage.count; ++i) froms.push_back(table.from[i].view());
    MultiSearch search(path);
    if (!search.Build(froms, kSearchBudget)) continue;
    stage.search = static_cast<int>(searches_.size());
    reaches_.resize(static_cast<size_t>(table.count));
    for (int i = stage.index; i < stage.index + stage.count; ++i) {
      const std::string_view to = table.to[i].view();
      Reach& reach = reaches_[static_cast<size_t>(i)];
      for (size_t k = 0; k < to.size(); ++k) {
        if (!search.InSomeString(static_cast<unsigned char>(to[k]))) continue;
        if (reach.begin == reach.end) reach.begin = static_cast<int8_t>(k);
        reach.end = static_cast<int8_t>(k + 1);
      }
      Piece& piece = pieces_[static_cast<size_t>(i)];
      piece.toApart = !to.empty() && reach.begin == reach.end;
      piece.toBreaks = reach.end - reach.begin < static_cast<int>(to.size());
    }
    MakeMayFollow(stage);
    WordBytes words;
    for (int c = 0; c < 256; ++c) {
      if (search.InSomeString(static_cast<unsigned char>(c))) words.Add(static_cast<unsigned char>(c));
    }
    wordBytes_.push_back(words);
    phraseWords_.emplace_back();
    stage.phrases = phraseWords_.back().Build(froms);
    searches_.push_back(std::move(search));
  }
  for (size_t n = 0; n < searches_.size(); ++n) {
    memos_.emplace_back(kWordMemoBits, kWordMemoLeastHits);
    partMemos_.emplace_back(kPartMemoBits);
  }
}

// What occurs anew after a replacement holds a byte of the to-string put in, or, where
// the to-string is empty, joins the bytes on its two sides.
void LineTranslator::MakeMayFollow(const Stage& stage) {
  mayFollow_.resize(static_cast<size_t>(table_.count));
  std::vector<ByteSet> bytesOf(static_cast<size_t>(stage.count));
  for (int k = 0; k < stage.count; ++k) bytesOf[static_cast<size_t>(k)].AddAll(table_.from[stage.index + k].view());
  for (int k = 0; k < stage.count; ++k) {
    const std::string_view to = table_.to[stage.index + k].view();
    ByteSet put;
    put.AddAll(to);
    MultiSearch::Found& follow = mayFollow_[static_cast<size_t>(stage.index + k)];
    for (int j = k + 1; j < stage.count; ++j) {
      if (bytesOf[static_cast<size_t>(j)].Meets(put) || (to.empty() && table_.from[stage.index + j].size() > 1)) {
        follow[static_cast<size_t>(j >> 6)] |= uint64_t{1} << (j & 63);
      }
    }
  }
}

void LineTranslator::AddMayFollow(int i, MultiSearch::Found* pending) const {
  const MultiSearch::Found& follow = mayFollow_[static_cast<size_t>(i)];
  for (size_t w = 0; w < pending->size(); ++w) (*pending)[w] |= follow[w];
}

bool LineTranslator::ApplyTranslation(int i, const uint8_t* at, int count, Lines* lines) const {
  const Piece& piece = pieces_[static_cast<size_t>(i)];
  if (piece.fromSize == piece.toSize) {
    PutOverAll(lines->line->bytes, at, count, piece.to, piece.toSize);
    return false;
  }
  const bool cut = ReplaceOccurrences(*lines->line, at, count, piece.fromSize, piece.To(), lines->spare);
  std::swap(lines->line, lines->spare);
  return cut;
}

template <Path kPath>
bool LineTranslator::ApplyGroup(const Stage& stage, Lines* lines) const {
  if (stage.search >= 0) {
    return stage.phrases ? ApplyPhraseGroup<kPath>(stage, lines) : ApplySearchedGroup<kPath>(stage, lines);
  }
  // The bytes present are worked out once, and grown by each to-string put in, so a
  // translation whose first byte is missing is skipped at once.
  ByteSet present;
  present.AddAll(lines->line->view());
  bool cut = false;
  uint8_t at[kLineCapacity];
  for (int i = stage.index; i < stage.index + stage.count; ++i) {
    const table::TranslationString& from = table_.from[i];
    if (from.empty() || !present.Has(from.byte(0))) continue;
    const int count = FindOccurrences<kPath>(*lines->line, pieces_[static_cast<size_t>(i)].From(), at);
    if (count == 0) continue;
    cut |= ApplyTranslation(i, at, count, lines);
    present.AddAll(table_.to[i].view());
  }
  return cut;
}

// Only the translations that occur change the line. `pending` holds every later
// translation that occurs in the line as it stands, and perhaps some that no longer do:
// at first all that occur in it. Text that a replacement leaves as it was holds only
// occurrences that were there before, so what occurs anew overlaps a to-string put in
// (where it holds bytes of from-strings), or joins the two sides of a from-string taken
// out. Where the replacements were few, only around them is the line searched again;
// where they were many, the translations that may occur anew are taken as pending, and
// the line is searched again whole once the tests that found nothing have cost as much.
template <Path kPath>
bool LineTranslator::ApplyPending(const Stage& stage, MultiSearch::Found pending, Lines* lines,
                                  int* longest) const {
  const MultiSearch& search = searches_[static_cast<size_t>(stage.search)];
  const int span = 2 * static_cast<int>(search.longest());
  bool cut = false;
  int wasted = 0;  // by the tests that found nothing since the last replacement
  uint8_t at[kLineCapacity];
  const size_t words = search.words();
  for (size_t word = 0; word < words; ++word) {
    while (pending[word] != 0) {
      const int k = static_cast<int>(word * 64) + std::countr_zero(pending[word]);
      const int i = stage.index + k;
      const int count = FindOccurrences<kPath>(*lines->line, pieces_[static_cast<size_t>(i)].From(), at);
      if (count > 0) {
        wasted = 0;
        cut |= ApplyTranslation(i, at, count, lines);
        const WorkLine& line = *lines->line;
        *longest = std::max(*longest, line.size);
        if (count * (span + pieces_[static_cast<size_t>(i)].toSize) <= line.size) {
          CollectAround(search, i, at, count, line, &pending);
        } else {
          AddMayFollow(i, &pending);
        }
      } else if ((wasted += FindCost(lines->line->size)) >= SearchCost(lines->line->size)) {
        pending = {};
        search.Collect(lines->line->view(), &pending);
        wasted = 0;
      }
      // This translation and those before it are done.
      pending[word] &= ~((uint64_t{2} << (k & 63)) - 1);
    }
  }
  return cut;
}

void LineTranslator::CollectAround(const MultiSearch& search, int i, const uint8_t* at, int count,
                                   const WorkLine& line, MultiSearch::Found* pending) const {
  const int toSize = table_.to[i].size();
  const int growth = toSize - table_.from[i].size();
  const Reach reach = reaches_[static_cast<size_t>(i)];
  if (toSize > 0 && reach.begin == reach.end) return;
  for (int n = 0; n < count; ++n) {
    const int put = at[n] + n * growth;  // where the to-string stands now
    if (put >= line.size) break;         // beyond the cut
    if (toSize > 0) {
      search.CollectOverlapping(line.view(), put + reach.begin, std::min(put + reach.end, line.size), pending);
    } else if (put > 0) {
      search.CollectOverlapping(line.view(), put - 1, put + 1, pending);
    }
  }
}

// Translates the `size` bytes at `text` (in storage with a WorkLine's room behind), in
// which exactly the translations of `pending` occur of those still to come, and appends
// the result to `out`. A replacement that puts in bytes that no from-string holds
// splits the text into pieces which no later match crosses, so each piece is searched
// and translated on its own, and a piece where nothing more occurs is only copied. Where
// the text stays one piece, the translations that may occur anew around what was put in
// are taken as pending, and the text is searched again only once the tests that found
// nothing have cost as much as that search: where every translation occurs, as with
// text made of the bytes of the from-strings, no search would spare a test.
// Returns the longest the text got on the way (once it has fallen apart, the longest of
// its pieces summed up); more than 255 when a replacement cut it or the result does not
// fit in `out`, which is then left unfinished.
// The next translation of `pending` that occurs in the text, taken out of the set, with
// its `count` occurrences in `at`; -1 when none is left. The tests that found nothing add
// up in *wasted: once they have cost as much as a search, the text is searched again for
// those still to come.
template <Path kPath>
[[gnu::always_inline]] inline int LineTranslator::NextOccurring(const MultiSearch& search, const Piece* pieces,
                                                                const char* bytes, int size,
                                                                MultiSearch::Found* pending, int* wasted,
                                                                uint8_t* at, int* count) const {
  const size_t words = search.words();
  for (size_t word = 0; word < words;) {
    uint64_t& bits = (*pending)[word];
    if (bits == 0) {
      ++word;
      continue;
    }
    const int k = static_cast<int>(word * 64) + std::countr_zero(bits);
    bits &= bits - 1;
    *count = FindOccurrences<kPath>(bytes, size, pieces[k].From(), at);
    if (*count > 0) {
      *wasted = 0;
      return k;
    }
    if ((*wasted += FindCost(size)) >= SearchCost(size)) {
      *pending = {};
      search.Collect(std::string_view(bytes, static_cast<size_t>(size)), pending);
      KeepAfter(k, pending);
      *wasted = 0;
    }
  }
  return -1;
}

template <Path kPath>
int LineTranslator::TranslatePiece(const Stage& stage, const char* text, int size,
                                   MultiSearch::Found pending, WorkLine* out) const {
  const MultiSearch& search = searches_[static_cast<size_t>(stage.search)];
  const WordBytes& wordBytes = wordBytes_[static_cast<size_t>(stage.search)];
  const Piece* pieces = &pieces_[static_cast<size_t>(stage.index)];
  const int shortest = static_cast<int>(search.shortest());
  Course course(text, size);
  int wasted = 0;  // by the tests that found nothing since the last replacement
  uint8_t at[kLineCapacity];
  int count = 0;
  for (int k; (k = NextOccurring<kPath>(search, pieces, course.bytes, course.size, &pending, &wasted, at, &count)) >= 0;) {
    const Piece& piece = pieces[k];
    if (piece.toApart) {
      // The stretches between the occurrences are the pieces, as they were.
      const char* bytes = course.bytes;
      int whole = 0;
      for (int n = 0, done = 0; n <= count; ++n) {
        const int stop = n < count ? at[n] : course.size;
        const std::string_view stretch(bytes + done, static_cast<size_t>(stop - done));
        int got = stop - done;
        MultiSearch::Found found = {};
        if (got >= shortest) {
          search.Collect(stretch, &found);
          KeepAfter(k, &found);
        }
        if (found != MultiSearch::Found{}) {
          got = TranslatePart<kPath>(stage, stretch.data(), got, found, out);
          if (got > kLineCapacity) return got;
        } else if (!Append(out, stretch.data(), got)) {
          return kLineCapacity + 1;
        }
        whole += got;
        if (n == count) break;
        if (!Append(out, piece.to, piece.toSize)) return kLineCapacity + 1;
        whole += piece.toSize;
        done = stop + piece.fromSize;
      }
      return std::max(course.longest, whole);
    }
    if (!course.Replace(at, count, piece.fromSize, piece.to, piece.toSize)) return kLineCapacity + 1;
    if (!piece.toBreaks) {
      // Still one piece: what it put in holds only bytes of from-strings.
      AddMayFollow(stage.index + k, &pending);
      continue;
    }
    const char* bytes = course.bytes;
    size = course.size;
    uint64_t inWord[4] = {};
    MarkWords<kPath>(wordBytes, bytes, size, inWord);
    Runs runs(inWord, size);
    int begin = 0, end = 0;
    const bool any = runs.Next(&begin, &end);
    if (any && begin == 0 && end == size) {
      AddMayFollow(stage.index + k, &pending);
      continue;
    }
    int whole = 0;   // the longest of the pieces and what lies between them, summed up
    int copied = 0;  // the bytes before this have been appended, translated
    for (bool more = any; more; more = runs.Next(&begin, &end)) {
      if (end - begin >= shortest) {
        MultiSearch::Found found = {};
        search.Collect(std::string_view(bytes + begin, static_cast<size_t>(end - begin)), &found);
        KeepAfter(k, &found);
        if (found != MultiSearch::Found{}) {
          if (!Append(out, bytes + copied, begin - copied)) return kLineCapacity + 1;
          const int got = TranslatePart<kPath>(stage, bytes + begin, end - begin, found, out);
          if (got > kLineCapacity) return got;
          whole += begin - copied + got;
          copied = end;
        }
      }
    }
    if (!Append(out, bytes + copied, size - copied)) return kLineCapacity + 1;
    return std::max(course.longest, whole + size - copied);
  }
  if (!Append(out, course.bytes, course.size)) return kLineCapacity + 1;
  return course.longest;
}

// A piece that a replacement left, translated as TranslatePiece does. Pieces are short
// and come again, with the same translations still to come: the memo is asked first,
// with the first of them, which with the piece's bytes tells its whole course.
// Taken into its two callers: a call more for each piece cost more than its lookup.
template <Path kPath>
[[gnu::always_inline]] inline int LineTranslator::TranslatePart(const Stage& stage, const char* text,
                                                                int size, const MultiSearch::Found& pending,
                                                                WorkLine* out) const {
  PartMemo& memo = partMemos_[static_cast<size_t>(stage.search)];
  if (!memo.InUse(size)) return TranslatePiece<kPath>(stage, text, size, pending, out);
  // The first translation to come, counted from 1: the context 0 is a whole word's.
  uint32_t next = 0;
  for (size_t w = 0; pending[w] == 0; ++w) next += 64;
  next += static_cast<uint32_t>(std::countr_zero(pending[next >> 6])) + 1;
  const std::string_view part(text, static_cast<size_t>(size));
  PartMemo::Result result;
  if (memo.Find(part, &result, next)) {
    if (!Append(out, result.bytes.data(), static_cast<int>(result.bytes.size()))) return kLineCapacity + 1;
    return result.longest;
  }
  const int start = out->size;
  const int longest = TranslatePiece<kPath>(stage, text, size, pending, out);
  if (longest <= kLineCapacity) {
    const std::string_view translated(out->bytes + start, static_cast<size_t>(out->size - start));
    memo.Keep(part, {translated, longest, false}, next);
  }
  return longest;
}

// No match crosses a byte that no from-string of the run holds, and no replacement
// changes one, so the line falls apart into words that are translated each on its own
// and put together again; a word seen lately is looked up. Put together, the result is
// the same as that of the whole line, unless the line would pass 255 characters on the
// way: the longest each word got, summed up, tells, and where it could, the whole line
// is translated instead. The words are found by a mask of the bytes they hold; a word
// that changed is copied in whole moves together with the unchanged text before it.
template <Path kPath>
bool LineTranslator::ApplySearchedGroup(const Stage& stage, Lines* lines) const {
  const MultiSearch& search = searches_[static_cast<size_t>(stage.search)];
  WordMemo& memo = memos_[static_cast<size_t>(stage.search)];
  PartMemo& shortMemo = partMemos_[static_cast<size_t>(stage.search)];
  const WorkLine& line = *lines->line;
  uint64_t inWord[4] = {};
  MarkWords<kPath>(wordBytes_[static_cast<size_t>(stage.search)], line.bytes, line.size, inWord);
  WorkLine& out = *lines->spare;
  WorkLine translated;
  int copied = 0, written = 0, bound = line.size;
  Runs runs(inWord, line.size);
  for (int begin = 0, end = 0; runs.Next(&begin, &end);) {
    const std::string_view word(line.bytes + begin, static_cast<size_t>(end - begin));
    MemoResult result;
    // Short words are kept with the pieces, two to a cache line.
    const bool isShort = end - begin <= PartMemo::kMaxWord;
    const bool remembered = isShort ? shortMemo.InUse(end - begin) : memo.InUse(end - begin);
    if (!remembered || !(isShort ? shortMemo.Find(word, &result) : memo.Find(word, &result))) {
      MultiSearch::Found found = {};
      search.Collect(word, &found);
      result = {word, end - begin, true, 0};
      if (found != MultiSearch::Found{}) {
        // A word cut is longer than any line: the whole line is translated instead.
        translated.size = 0;
        result.longest = TranslatePiece<kPath>(stage, word.data(), end - begin, found, &translated);
        ClearBehind(&translated);
        result.bytes = translated.view();
        result.unchanged = result.bytes == word;
      }
      if (remembered) isShort ? shortMemo.Keep(word, result) : memo.Keep(word, result);
    }
    bound += result.longest - (end - begin);
    if (bound > kLineCapacity) {
      MultiSearch::Found pending = {};
      search.Collect(line.view(), &pending);
      int longest = 0;
      return ApplyPending<kPath>(stage, pending, lines, &longest);
    }
    // What stays as it was is copied with the next word that changes.
    if (result.unchanged) continue;
    CopyWithRoom(out.bytes + written, line.bytes + copied, begin - copied);
    written += begin - copied;
    CopyWithRoom(out.bytes + written, result.bytes.data(), static_cast<int>(result.bytes.size()));
    written += static_cast<int>(result.bytes.size());
    copied = end;
  }
  if (EndWithRest(line, copied, written, &out)) std::swap(lines->line, lines->spare);
  return false;
}

// A text translated on its own, its course kept in one piece: as TranslatePiece, with
// what each state of the course showed at its two ends added to *sides (which holds
// those of the text).
template <Path kPath>
int LineTranslator::TranslateTraced(const Stage& stage, const char* text, int size, MultiSearch::Found pending,
                                    WorkLine* out, uint8_t* sides) const {
  const MultiSearch& search = searches_[static_cast<size_t>(stage.search)];
  const PhraseWords& phrases = phraseWords_[static_cast<size_t>(stage.search)];
  const Piece* pieces = &pieces_[static_cast<size_t>(stage.index)];
  constexpr uint8_t kBoth = PhraseWords::kEndsLeft | PhraseWords::kBeginsRight;
  Course course(text, size);
  int wasted = 0;  // by the tests that found nothing since the last replacement
  uint8_t shown = *sides;
  uint8_t at[kLineCapacity];
  int count = 0;
  for (int k; (k = NextOccurring<kPath>(search, pieces, course.bytes, course.size, &pending, &wasted, at, &count)) >= 0;) {
    const Piece& piece = pieces[k];
    if (!course.Replace(at, count, piece.fromSize, piece.to, piece.toSize)) return kLineCapacity + 1;
    if (shown != kBoth) shown |= phrases.SidesOf(course.bytes, course.size);
    AddMayFollow(stage.index + k, &pending);
  }
  *sides = shown;
  if (!Append(out, course.bytes, course.size)) return kLineCapacity + 1;
  return course.longest;
}

// A word of the line, or words that a phrase could join, translated on its own, the
// result in `scratch` (or the unit itself where nothing occurs in it), with the sides
// that its course showed.
template <Path kPath>
MemoResult LineTranslator::TranslateUnit(const Stage& stage, std::string_view unit, WorkLine* scratch) const {
  const int size = static_cast<int>(unit.size());
  MultiSearch::Found found = {};
  searches_[static_cast<size_t>(stage.search)].Collect(unit, &found);
  MemoResult result = {unit, size, true, phraseWords_[static_cast<size_t>(stage.search)].SidesOf(unit.data(), size)};
  if (found != MultiSearch::Found{}) {
    scratch->size = 0;
    result.longest = TranslateTraced<kPath>(stage, unit.data(), size, found, scratch, &result.sides);
    ClearBehind(scratch);
    result.bytes = scratch->view();
    result.unchanged = result.bytes == unit;
  }
  return result;
}

// As ApplySearchedGroup, on words parted by the joins of the phrases too. A word is
// translated on its own unless a phrase could join it to its neighbour: where one of
// the two showed, at some point of its course, the part of a phrase before a join at
// its end and the other the part after one at its start, with a join alone between
// them. Those are translated together, as one unit, which may then join the unit
// before it in the same way; the unit before a join that no phrase can cross is put
// in the line. Where the units translated again come to more bytes than the line, or
// the line could pass 255 characters on the way, it is translated as ApplySearchedGroup
// does.
template <Path kPath>
bool LineTranslator::ApplyPhraseGroup(const Stage& stage, Lines* lines) const {
  const PhraseWords& phrases = phraseWords_[static_cast<size_t>(stage.search)];
  const WorkLine& line = *lines->line;
  uint64_t inWord[4] = {};
  MarkWords<kPath>(phrases.words(), line.bytes, line.size, inWord);
  WorkLine& out = *lines->spare;
  WorkLine scratch;
  WordMemo& memo = memos_[static_cast<size_t>(stage.search)];
  PartMemo& shortMemo = partMemos_[static_cast<size_t>(stage.search)];
  // A unit seen lately is looked up, kept apart from the words of the other paths, whose
  // sides are not gathered.
  constexpr uint32_t kTraced = 1 << 23;
  auto translate = [&](std::string_view text) __attribute__((always_inline)) {
    const int size = static_cast<int>(text.size());
    const bool isShort = size <= PartMemo::kMaxWord;
    const bool remembered = isShort ? shortMemo.InUse(size) : memo.InUse(size);
    MemoResult result;
    if (remembered && (isShort ? shortMemo.Find(text, &result, kTraced) : memo.Find(text, &result, kTraced))) {
      return result;
    }
    result = TranslateUnit<kPath>(stage, text, &scratch);
    if (remembered) isShort ? shortMemo.Keep(text, result, kTraced) : memo.Keep(text, result, kTraced);
    return result;
  };
  // The units that a unit after them may still join: each one ends with the part of a
  // phrase before a join, and stands a join alone after the one before it.
  struct Unit {
    int begin, end;
    int written;  // where its result begins in `out`, or -1 where it stayed as it was
    int growth;   // the longest it got, less its size
  };
  Unit open[kLineCapacity / 2 + 1];
  int count = 0;
  int copied = 0, written = 0, bound = line.size;
  int again = 0;  // the bytes translated again as parts of larger units
  Runs runs(inWord, line.size);
  for (int begin = 0, end = 0; runs.Next(&begin, &end);) {
    Unit unit = {begin, end, -1, 0};
    auto unitText = [&] {
      return std::string_view(line.bytes + unit.begin, static_cast<size_t>(unit.end - unit.begin));
    };
    MemoResult result = translate(unitText());
    while (count > 0 && (result.sides & PhraseWords::kBeginsRight) && unit.begin - open[count - 1].end == 1 &&
           phrases.Joins(static_cast<unsigned char>(line.bytes[unit.begin - 1]))) {
      // The unit before is taken back, and translated again with this one.
      const Unit& before = open[--count];
      if (before.written >= 0) {
        written = before.written;
        copied = before.begin;
      }
      bound -= before.growth;
      unit.begin = before.begin;
      if ((again += unit.end - unit.begin) > line.size) return ApplySearchedGroup<kPath>(stage, lines);
      result = translate(unitText());
    }
    unit.growth = result.longest - (unit.end - unit.begin);
    if ((bound += unit.growth) > kLineCapacity) return ApplySearchedGroup<kPath>(stage, lines);
    // What stays as it was is copied with the next unit that changes.
    if (!result.unchanged) {
      CopyWithRoom(out.bytes + written, line.bytes + copied, unit.begin - copied);
      written += unit.begin - copied;
      unit.written = written;
      CopyWithRoom(out.bytes + written, result.bytes.data(), static_cast<int>(result.bytes.size()));
      written += static_cast<int>(result.bytes.size());
      copied = unit.end;
    }
    // A unit that no phrase can join to the next one is final, and so are those before it.
    if (result.sides & PhraseWords::kEndsLeft) {
      open[count++] = unit;
    } else {
      count = 0;
    }
  }
  if (EndWithRest(line, copied, written, &out)) std::swap(lines->line, lines->spare);
  return false;
}

template <Path kPath>
bool LineTranslator::ApplyStages(Lines* lines) const {
  bool cut = false;
  for (const Stage& stage : stages_) {
    if (stage.kind == Stage::kMap) {
      ApplyMap(maps_[static_cast<size_t>(stage.index)], lines);
    } else {
      cut |= ApplyGroup<kPath>(stage, lines);
    }
  }
  return cut;
}

void LineTranslator::ApplyMap(const ByteMap& map, Lines* lines) const {
  lines->spare->size = mapApplier_(map, lines->line->bytes, lines->line->size, lines->spare->bytes);
  ClearBehind(lines->spare);
  std::swap(lines->line, lines->spare);
}

namespace {

// A String255 holds 256 bytes of storage: all of it is moved, in eight 32-byte moves,
// which costs less than a loop whose end depends on the line's length.
void LoadWhole(const String255& line, WorkLine* work) {
  work->size = line.size();
  for (int i = 0; i < 256; i += 32) std::memcpy(work->bytes + i, line.data() + i, 32);
  ClearBehind(work);
}

// A single map is applied to the line where it stands: each byte looked up is replaced
// in place, or deleted, the bytes after it then moving up. Where the map leaves the bytes
// below 128 alone, only the bytes from 128 up are looked up, found sixteen at a time off
// the plain path.
void MapInPlace(const ByteMap& map, Path path, String255* line) {
  unsigned char* bytes = reinterpret_cast<unsigned char*>(line->data());
  const int size = line->size();
  const std::array<uint8_t, 256>& to = map.to();
  const std::array<uint8_t, 256>& keep = map.keep();
  int gap = 0;   // the bytes deleted so far
  int done = 0;  // the bytes before this have been moved up by the gap
  auto change = [&](int at) {
    // The runs between the bytes looked up are short: moved up byte by byte.
    if (gap > 0) {
      for (int i = done; i < at; ++i) bytes[i - gap] = bytes[i];
    }
    const unsigned char c = bytes[at];
    bytes[at - gap] = to[c];
    gap += 1 - keep[c];
    done = at + 1;
  };
  if (path == Path::kPlain || !map.asciiUnchanged()) {
    for (int at = 0; at < size; ++at) change(at);
  } else {
    for (int block = 0; block < size; block += 16) {
      unsigned high = platform::HighBits(platform::Load16(bytes + block));
      if (size - block < 16) high &= (1u << (size - block)) - 1;
      for (; high != 0; high &= high - 1) change(block + std::countr_zero(high));
    }
  }
  if (gap > 0) std::memmove(bytes + done - gap, bytes + done, static_cast<size_t>(size - done));
  line->SetSize(size - gap);
}

bool AnyHighByte(const String255& line) {
  unsigned any = 0;
  for (int block = 0; block < line.size(); block += 16) {
    unsigned high = platform::HighBits(platform::Load16(line.data() + block));
    if (line.size() - block < 16) high &= (1u << (line.size() - block)) - 1;
    any |= high;
  }
  return any != 0;
}

void StoreWhole(const WorkLine& work, String255* line) {
  for (int i = 0; i < 256; i += 32) std::memcpy(line->data() + i, work.bytes + i, 32);
  line->SetSize(work.size);
}

}  // namespace

const ByteMap* LineTranslator::OnlyMap() const {
  static const ByteMap kUnchanged;
  if (stages_.empty()) return &kUnchanged;
  return onlyMaps_ && stages_.size() == 1 ? &maps_.front() : nullptr;
}

bool LineTranslator::Apply(String255* line) const {
  static_assert(sizeof(String255) >= 257, "the moves of LoadWhole and StoreWhole stay in the storage");
  if (stages_.empty()) return false;
  // Most lines of a text hold no byte from 128 up, which a code page map leaves as it is.
  if (onlyMaps_ && stages_.size() == 1) {
    MapInPlace(maps_.front(), path_, line);
    return false;
  }
  if (onlyMaps_ && path_ != Path::kPlain && ascii_ && !AnyHighByte(*line)) return false;
  WorkLine first, second;
  LoadWhole(*line, &first);
  Lines lines = {&first, &second};
  bool cut = false;
  if (onlyMaps_) {
    for (const Stage& stage : stages_) ApplyMap(maps_[static_cast<size_t>(stage.index)], &lines);
  } else {
    // The searches in a line have the plain path and one by 16, which every faster path takes.
    cut = path_ == Path::kPlain ? ApplyStages<Path::kPlain>(&lines) : ApplyStages<Path::kBy16>(&lines);
  }
  StoreWhole(*lines.line, line);
  return cut;
}

}  // namespace trline
