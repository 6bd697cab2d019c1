#include "trline/byte_map.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "trline/occurrences.h"

namespace {

using Translations = std::vector<std::pair<unsigned char, std::string>>;

// The translations one after another over the whole line, as Substitute does them.
std::string OneAfterAnother(const Translations& translations, std::string line) {
  for (const auto& [from, to] : translations) {
    std::string next;
    for (char c : line) next += static_cast<unsigned char>(c) == from ? to : std::string(1, c);
    line = next;
  }
  return line;
}

// Code page maps (bytes from 128 up, some deleted) and maps that change ASCII too, on
// mostly ASCII lines of every length, with runs of high bytes as box drawing has them.
TEST(ByteMap, EachApplierGivesTheTranslationsOneAfterAnother) {
  std::mt19937 random(437);
  for (trline::ByteMap::Applier apply : trline::ByteMap::Appliers()) {
    for (int trial = 0; trial < 3000; ++trial) {
      const bool highOnly = trial % 3 != 0;
      const bool deleting = trial % 2 == 0;
      Translations translations;
      trline::ByteMap map;
      const int count = std::uniform_int_distribution<>(1, 130)(random);
      for (int i = 0; i < count; ++i) {
        const auto from = static_cast<unsigned char>(highOnly ? 128 + random() % 128 : random() % 256);
        std::string to;
        if (!deleting || random() % 4 != 0) to += static_cast<char>(highOnly ? 128 + random() % 128 : random() % 256);
        translations.emplace_back(from, to);
        map.Add(from, to);
      }
      std::string line;
      const int size = trial % 256;
      while (static_cast<int>(line.size()) < size) {
        if (random() % 10 == 0) {
          line += std::string(random() % 20, static_cast<char>(0xC4));
        } else {
          line += static_cast<char>(random() % 8 == 0 ? 128 + random() % 128 : 'a' + random() % 26);
        }
      }
      line.resize(static_cast<size_t>(size));
      trline::WorkLine in, out;
      trline::LoadLine(line, &in);
      out.size = apply(map, in.bytes, in.size, out.bytes);
      ASSERT_EQ(out.view(), OneAfterAnother(translations, line)) << "trial " << trial;
    }
  }
}

TEST(ByteMap, TellsWhetherItDeletesAndWhetherAsciiStays) {
  trline::ByteMap map;
  EXPECT_TRUE(map.asciiUnchanged());
  map.Add(0x82, "e");
  EXPECT_TRUE(map.asciiUnchanged());
  EXPECT_FALSE(map.deletes());
  map.Add('a', "b");
  EXPECT_FALSE(map.asciiUnchanged());
  map.Add('b', "a");  // a is itself again, but b is not
  EXPECT_FALSE(map.asciiUnchanged());
  map.Add('e', "");
  EXPECT_TRUE(map.deletes());
  EXPECT_EQ(map.keep()[0x82], 0);
  EXPECT_EQ(map.to()['a'], 'a');
}

}  // namespace
