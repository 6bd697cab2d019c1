#include "trbyte/block_translator.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

using Output = std::array<table::TranslationString, 256>;

// Every byte as itself.
Output Unchanged() {
  Output output;
  for (int c = 0; c < 256; ++c) output[c] = std::string(1, static_cast<char>(c));
  return output;
}

// `size` random bytes.
std::string RandomBytes(std::mt19937& random, int size) {
  std::string bytes;
  for (int k = 0; k < size; ++k) bytes += static_cast<char>(random() % 256);
  return bytes;
}

// The maps the paths tell apart: one byte for one, where a few values change, or bytes
// from 128 up, or many ASCII values; strings for bytes from 128 up (a code page into
// UTF-8), for a few ASCII values as well (LF into CR LF), or for any byte; strings of up
// to 25 bytes, or of at most four, three or two, as UTF-8's.
Output RandomOutput(std::mt19937& random, int kind) {
  Output output = Unchanged();
  const bool oneToOne = kind < 3;
  const int longest = kind < 6 ? 25 : kind < 9 ? 4 : kind < 12 ? 3 : 2;
  auto change = [&](int c) {
    output[c] = RandomBytes(random, oneToOne ? 1 : std::uniform_int_distribution<>(0, longest)(random));
  };
  switch (kind % 3) {
    case 0:  // a few values, of any kind
      for (int k = 0, n = 1 + static_cast<int>(random() % 4); k < n; ++k) change(static_cast<int>(random() % 256));
      break;
    case 1:  // bytes from 128 up, and some ASCII ones for strings
      for (int c = 128; c < 256; ++c) {
        if (random() % 3) change(c);
      }
      if (!oneToOne) {
        for (int k = 0, n = static_cast<int>(random() % 5); k < n; ++k) change(static_cast<int>(random() % 128));
      }
      break;
    default:  // many, ASCII among them
      for (int c = 0; c < 256; ++c) {
        if (random() % 2) change(c);
      }
  }
  return output;
}

std::string OneByOne(const Output& output, const std::string& block) {
  std::string out;
  for (unsigned char c : block) out += output[c].view();
  return out;
}

// The translation into exactly the room the translator asks for under its table, on the
// heap, where a sanitized build sees every store beyond it.
std::string Translated(const trbyte::BlockTranslator& translator, platform::Path path, const std::string& block) {
  const std::unique_ptr<char[]> out(new char[translator.OutputRoomFor(block.size())]);
  return std::string(out.get(), translator.Translate(path, block, out.get()));
}

TEST(BlockTranslator, EveryPathGivesEachByteItsString) {
  std::mt19937 random(437);
  const size_t sizes[] = {0, 1, 15, 16, 31, 32, 33, 100, 127, 128, 129, 200, 4095, 4096};
  for (int trial = 0; trial < 1500; ++trial) {
    const Output output = RandomOutput(random, trial % 15);
    const trbyte::BlockTranslator translator(output);
    // Mostly ASCII text with high bytes alone and in runs, as accents and box drawing,
    // or (one trial in three) with a high byte now and then.
    std::string block;
    const size_t size = sizes[trial % std::size(sizes)];
    const bool sparse = trial / 15 % 3 == 0;  // for every kind of map
    while (block.size() < size) {
      const unsigned pick = random() % 20;
      if (sparse) {
        block += random() % 150 == 0 ? static_cast<char>(128 + random() % 128) : "ab\r\n e"[random() % 6];
      } else if (pick == 0) {
        block += std::string(random() % 40, static_cast<char>(0xC4));
      } else if (pick < 3) {
        block += static_cast<char>(128 + random() % 128);
      } else {
        block += "ab\r\n e"[random() % 6];
      }
    }
    block.resize(size);
    const std::string expected = OneByOne(output, block);
    for (platform::Path path : platform::Paths()) {
      ASSERT_EQ(Translated(translator, path, block), expected) << platform::PathName(path) << ", trial " << trial;
    }
  }
}

// A text with few bytes from 128 up, each alone among ASCII: one at every position of a
// block's first 128, and every 128 bytes after it, so that whatever the groups the block
// is taken in, one stands at each of their positions.
TEST(BlockTranslator, LoneChangingBytesAtEveryPlace) {
  std::mt19937 random(850);
  for (int longest = 2; longest <= 4; ++longest) {
    Output output = Unchanged();
    for (int c = 128; c < 256; ++c) output[c] = RandomBytes(random, std::uniform_int_distribution<>(0, longest)(random));
    output[255] = std::string(longest, '\xB3');  // the longest there is
    const trbyte::BlockTranslator translator(output);
    for (size_t first = 0; first < 128; ++first) {
      std::string block(4096, 'e');
      for (size_t p = first; p < block.size(); p += 128) block[p] = static_cast<char>(128 + random() % 128);
      const std::string expected = OneByOne(output, block);
      for (platform::Path path : platform::Paths()) {
        ASSERT_EQ(Translated(translator, path, block), expected)
            << platform::PathName(path) << ", longest " << longest << ", first at " << first;
      }
    }
  }
}

}  // namespace
