// trline's Substitute and LineTranslator against the two phases of the model, on tables
// of up to 12 translations and lines of up to 255 bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/alphabet.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/models.h"
#include "trline/substitute.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzInput input(data, size);
  const fuzzing::Alphabet alphabet(input);
  static auto table = std::make_unique<table::TranslationTable>();
  table->count = static_cast<int>(input.Below(13));
  models::Pairs pairs;
  for (int i = 0; i < table->count; ++i) {
    // Half of the translations map one byte to one byte, as the byte maps do.
    const bool oneToOne = input.Byte() & 1;
    std::string from = alphabet.Word(input, oneToOne ? 1 : 25);
    std::string to = oneToOne ? alphabet.Word(input, 1) : alphabet.Word(input, 25);
    if (oneToOne && to.empty()) to = from;
    table->from[i] = from;
    table->to[i] = to;
    pairs.emplace_back(from, to);
  }
  const std::string line = alphabet.Spell(input.Rest().substr(0, 255));

  std::string substituted = line;
  for (const auto& [from, to] : pairs) {
    std::string expected = models::SubstituteInTwoPhases(from, to, substituted);
    platform::String255 real = trline::Substitute(from, to, platform::String255(substituted));
    if (real.view() != expected) fuzzing::Mismatch("Substitute", expected, real.view());
    substituted = expected;
  }

  const trline::LineTranslator translator(*table);
  platform::String255 translated(line);
  translator.Apply(&translated);
  if (translated.view() != substituted) {
    fuzzing::Mismatch("LineTranslator", substituted, translated.view());
  }
  return 0;
}
