// trbyte's engine against the scan of the whole table for every byte, on tables of up to
// 256 entries and sources that cross the 4096-byte blocks; its block translator on every
// path this processor has.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/alphabet.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/models.h"
#include "platform/vector_paths.h"
#include "trbyte/block_translator.h"
#include "trbyte/translate_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzInput input(data, size);
  const fuzzing::Alphabet alphabet(input);
  static auto table = std::make_unique<table::TranslationTable>();
  table->count = static_cast<int>(input.Below(257));
  models::Pairs pairs;
  for (int i = 0; i < table->count; ++i) {
    const std::string from = alphabet.Word(input, 3);
    // Mostly one byte for one byte, the map's fast case.
    const std::string to = input.Byte() & 1 ? alphabet.Word(input, 1) : alphabet.Word(input, 25);
    table->from[i] = from;
    table->to[i] = to;
    pairs.emplace_back(from, to);
  }
  const size_t repeats = 1 + input.Below(16);
  const std::string unit = alphabet.Spell(input.Rest());
  std::string source;
  for (size_t i = 0; i < repeats; ++i) source += unit;

  const testing_support::TempDir& dir = fuzzing::ScratchDir();
  dir.Write("src.bin", source);
  std::string messages;
  {
    testing_support::CapturedMessages captured;
    const filter::NamedFile sourceFile = filter::NamedFile::Bind(dir.DosPrefix() + "src.bin");
    filter::NamedFile destination = filter::NamedFile::Bind(dir.DosPrefix() + "dst.bin");
    filter::TranslationRun translation = filter::OpenTranslationRunOrEnd(
        captured.messages(), *table, {}, sourceFile, destination, nullptr, true);
    trbyte::TranslateBytes(translation);
    messages = captured.Text();
  }
  if (!messages.empty()) fuzzing::Mismatch("messages", "", messages);
  const std::string expected = models::ScanBytes(pairs, source);
  const std::string real = dir.Read("dst.bin");
  if (real != expected) fuzzing::Mismatch("TranslateBytes", expected, real);

  // Every path of the block translator, in the engine's blocks of 4096 bytes.
  const trbyte::BlockTranslator translator(trbyte::BuildByteOutputs(*table).output);
  std::string room(trbyte::BlockTranslator::OutputRoom(4096), '\0');
  for (platform::Path path : platform::Paths()) {
    std::string translated;
    for (size_t at = 0; at < source.size(); at += 4096) {
      const std::string_view block = std::string_view(source).substr(at, 4096);
      translated.append(room.data(), translator.Translate(path, block, room.data()));
    }
    if (translated != expected) {
      fuzzing::Mismatch(std::string("BlockTranslator on the path ") + platform::PathName(path), expected, translated);
    }
  }
  return 0;
}
