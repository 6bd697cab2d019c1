// Applying translations to a line: every occurrence of the from-string, found left to
// right without overlap before anything is put in, becomes the to-string, and the
// result is cut to 255 characters.
#pragma once

#include <vector>

#include "platform/short_string.h"
#include "platform/vector_paths.h"
#include "table/translation_table.h"
#include "trline/byte_map.h"
#include "trline/multi_search.h"
#include "trline/occurrences.h"
#include "trline/word_memo.h"
#include "trline/words.h"

namespace trline {

/// The line with every occurrence of from replaced by to, cut to 255 characters; *cut,
/// when given, is set to whether the whole result was longer. An empty from-string never
/// occurs; a to-string may hold any byte, the byte 0 included.
platform::String255 Substitute(const table::TranslationString& from,
                               const table::TranslationString& to,
                               const platform::String255& line, bool* cut = nullptr);

/// A table prepared for many lines: gives exactly what Substitute with each translation
/// in table order gives. Runs of translations of one byte into one byte or none become a
/// single byte map. A long run of other translations works on the words of the line
/// (runs of the bytes its from-strings hold): one search of a word finds the
/// translations that occur in it; after a replacement, the word is tested for those
/// that may occur anew and searched again once that costs less, or, where the
/// replacement put in bytes that no from-string holds, each piece it fell into is
/// searched on its own; a word or a piece seen lately is looked up instead. Where some
/// from-strings are phrases, the blanks between their words part the words of the line
/// too, and words that a phrase could join are worked on together. Where the line could
/// pass 255 characters on the way, the whole line is worked on.
class LineTranslator {
 public:
  /// Prepares the table, which must outlive the translator, for the path: kPlain takes
  /// no vector instructions, as on a processor that has none.
  LineTranslator(const table::TranslationTable& table, platform::Path path);
  /// Applies every translation of the table to the line; returns true when one of them
  /// cut it, that is when its whole result was longer than 255 characters (even if a
  /// later translation made the line shorter again).
  bool Apply(platform::String255* line) const;
  /// The one byte map that the whole table is (the map that changes nothing for a table
  /// without translations), or null when the table holds other translations.
  const ByteMap* OnlyMap() const;

 private:
  struct Stage {
    enum Kind { kMap, kGroup } kind;
    int index;        // kMap: the map; kGroup: the first translation of the run
    int count = 0;    // kGroup: the translations of the run
    int search = -1;  // kGroup: its MultiSearch, or -1 to test the translations one by one
    bool phrases = false;  // kGroup: its searched from-strings hold phrases
  };
  // Where a to-string put in can be part of a match of its run: from the first to the
  // last of its bytes that some from-string of the run holds (none when begin == end).
  struct Reach {
    int8_t begin = 0;
    int8_t end = 0;
  };
  // The two buffers of a line: a replacement that changes its length is built in the
  // spare one, and the two change places.
  struct Lines {
    WorkLine* line;
    WorkLine* spare;
  };

  void MakeMayFollow(const Stage& stage);
  void AddMayFollow(int i, MultiSearch::Found* pending) const;
  bool ApplyTranslation(int i, const uint8_t* at, int count, Lines* lines) const;
  void ApplyMap(const ByteMap& map, Lines* lines) const;
  template <platform::Path kPath>
  bool ApplyStages(Lines* lines) const;
  template <platform::Path kPath>
  bool ApplyGroup(const Stage& stage, Lines* lines) const;
  template <platform::Path kPath>
  bool ApplySearchedGroup(const Stage& stage, Lines* lines) const;
  template <platform::Path kPath>
  bool ApplyPhraseGroup(const Stage& stage, Lines* lines) const;
  template <platform::Path kPath>
  MemoResult TranslateUnit(const Stage& stage, std::string_view unit, WorkLine* scratch) const;
  template <platform::Path kPath>
  int TranslateTraced(const Stage& stage, const char* text, int size, MultiSearch::Found pending, WorkLine* out,
                      uint8_t* sides) const;
  template <platform::Path kPath>
  bool ApplyPending(const Stage& stage, MultiSearch::Found pending, Lines* lines, int* longest) const;
  void CollectAround(const MultiSearch& search, int i, const uint8_t* at, int count,
                     const WorkLine& line, MultiSearch::Found* pending) const;
  template <platform::Path kPath>
  int TranslatePiece(const Stage& stage, const char* text, int size, MultiSearch::Found pending,
                     WorkLine* out) const;
  template <platform::Path kPath>
  int TranslatePart(const Stage& stage, const char* text, int size, const MultiSearch::Found& pending,
                    WorkLine* out) const;

  // The strings of a translation, each with room behind for a 32-byte move.
  struct Piece {
    char from[32];
    char to[32];
    uint8_t fromSize;
    uint8_t toSize;
    // Not empty, and no from-string of its run holds a byte of it: what it is put in
    // falls apart there.
    bool toApart;
    // It holds a byte that no from-string of its run holds: what it is put in may fall
    // apart there.
    bool toBreaks;
    std::string_view From() const { return std::string_view(from, fromSize); }
    std::string_view To() const { return std::string_view(to, toSize); }
  };
  template <platform::Path kPath>
  int NextOccurring(const MultiSearch& search, const Piece* pieces, const char* bytes, int size,
                    MultiSearch::Found* pending, int* wasted, uint8_t* at, int* count) const;

  const table::TranslationTable& table_;
  std::vector<Piece> pieces_;
  platform::Path path_;
  ByteMap::Applier mapApplier_;
  std::vector<Stage> stages_;
  std::vector<ByteMap> maps_;
  std::vector<MultiSearch> searches_;
  std::vector<WordBytes> wordBytes_;       // per searched run, the bytes of its words
  std::vector<PhraseWords> phraseWords_;   // per searched run, its words where it has phrases
  std::vector<Reach> reaches_;  // per translation of a searched run
  // Per translation of a searched run, the later ones of its run that may occur anew
  // where it puts in its to-string.
  std::vector<MultiSearch::Found> mayFollow_;
  // Per searched run, its recent words of more than 8 bytes: a translator is used by one
  // thread at a time.
  mutable std::vector<WordMemo> memos_;
  // Per searched run, its recent short words, and pieces of words, each of these with
  // the translation it is up to.
  mutable std::vector<PartMemo> partMemos_;
  bool onlyMaps_ = true;
  bool ascii_ = true;  // every map leaves the bytes below 128 as they are
};

}  // namespace trline
