// trline's Substitute and LineTranslator against the two phases of the model, on tables
// of up to 40 translations (long runs of them are searched for with the automaton, word
// by word) and lines of up to 255 bytes: the line, and whether a translation cut it. A
// table that is one byte map goes through the appliers of whole texts as well. Every path
// this processor has is held against the model. Now and
// then the table is a long one, of up to 512 short pieces, as a transliteration has:
// the automaton then holds its sets in several words, and the pieces that a blank put
// in leaves are translated each on its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/alphabet.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/models.h"
#include "platform/vector_paths.h"
#include "trline/substitute.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzInput input(data, size);
  const fuzzing::Alphabet alphabet(input);
  static auto table = std::make_unique<table::TranslationTable>();
  // A count byte from 246 up asks for a long table (41 to 512 translations).
  const uint8_t countByte = input.Byte();
  const bool longTable = countByte >= 246;
  table->count = longTable ? 41 + static_cast<int>(input.Below(472)) : countByte % 41;
  // In a long table, byte maps come seldom or never, so that one run of translations may
  // hold them all; and a raw byte from 250 up is a blank, which no from-string holds
  // (unless the alphabet is every byte): it splits words, and where a to-string puts one
  // in, what is left of the word around it.
  const int mapsOneIn = longTable ? (input.Byte() % 2 == 0 ? 64 : 0) : 4;
  auto spell = [&](std::string_view raw) {
    std::string text;
    for (unsigned char c : raw) text += longTable && c >= 250 ? ' ' : alphabet.Letter(c);
    return text;
  };
  const size_t longest = longTable ? 3 : 25;
  models::Pairs pairs;
  for (int i = 0; i < table->count; ++i) {
    // Some translations map one byte to one byte, as the byte maps do; most are strings,
    // so that long runs of them go to the automaton.
    const uint8_t kindByte = input.Byte();
    const bool oneToOne = mapsOneIn > 0 && kindByte % mapsOneIn == 0;
    std::string from = alphabet.Word(input, oneToOne ? 1 : longest);
    // A long table's pieces have two or three letters, so that none is a byte map.
    if (longTable && !oneToOne) from.resize(std::max<size_t>(from.size(), 2), alphabet.Letter(kindByte));
    std::string to = spell(input.String(oneToOne ? 1 : longest));
    if (oneToOne && to.empty()) to = from;
    table->from[i] = from;
    table->to[i] = to;
    pairs.emplace_back(from, to);
  }
  const std::string line = spell(input.Rest().substr(0, 255));

  std::string substituted = line;
  bool expectedCut = false;
  for (const auto& [from, to] : pairs) {
    bool modelCut = false;
    std::string expected = models::SubstituteInTwoPhases(from, to, substituted, &modelCut);
    bool cut = false;
    platform::String255 real = trline::Substitute(from, to, platform::String255(substituted), &cut);
    if (real.view() != expected) fuzzing::Mismatch("Substitute", expected, real.view());
    if (cut != modelCut) fuzzing::Mismatch("Substitute's cut", modelCut ? "cut" : "whole", cut ? "cut" : "whole");
    expectedCut = expectedCut || modelCut;
    substituted = expected;
  }

  // Every path; the line twice, the second time through the words kept the first time.
  for (platform::Path path : platform::Paths()) {
    const std::string onPath = std::string(" on the path ") + platform::PathName(path);
    const trline::LineTranslator translator(*table, path);
    // A table that is one byte map is applied to whole texts as well.
    if (const trline::ByteMap* map = translator.OnlyMap(); map != nullptr) {
      std::string in = line + std::string(trline::ByteMap::kTextRoom, '\0');
      std::string out(line.size() + trline::ByteMap::kTextRoom, '\0');
      out.resize(trline::ByteMap::TextApplierFor(path)(*map, in.data(), line.size(), out.data()));
      if (out != substituted) fuzzing::Mismatch("ByteMap text applier" + onPath, substituted, out);
    }
    for (int pass = 0; pass < 2; ++pass) {
      platform::String255 translated(line);
      const bool cut = translator.Apply(&translated);
      if (translated.view() != substituted) {
        fuzzing::Mismatch("LineTranslator" + onPath, substituted, translated.view());
      }
      if (cut != expectedCut) {
        fuzzing::Mismatch("LineTranslator's cut" + onPath, expectedCut ? "cut" : "whole", cut ? "cut" : "whole");
      }
    }
  }
  return 0;
}
