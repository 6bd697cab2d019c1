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

// A code page map (bytes from 128 up, some deleted), or a map that changes ASCII too.
trline::ByteMap RandomMap(std::mt19937& random, int trial, Translations* translations) {
  const bool highOnly = trial % 3 != 0;
  const bool deleting = trial % 2 == 0;
  trline::ByteMap map;
  const int count = std::uniform_int_distribution<>(1, 130)(random);
  for (int i = 0; i < count; ++i) {
    const auto from = static_cast<unsigned char>(highOnly ? 128 + random() % 128 : random() % 256);
    std::string to;
    if (!deleting || random() % 4 != 0) to += static_cast<char>(highOnly ? 128 + random() % 128 : random() % 256);
    translations->emplace_back(from, to);
    map.Add(from, to);
  }
  return map;
}

// Mostly ASCII, with runs of high bytes as box drawing has them.
std::string RandomText(std::mt19937& random, size_t size) {
  std::string text;
  while (text.size() < size) {
    if (random() % 10 == 0) {
      text += std::string(random() % 20, static_cast<char>(0xC4));
    } else {
      text += static_cast<char>(random() % 8 == 0 ? 128 + random() % 128 : 'a' + random() % 26);
    }
  }
  text.resize(size);
  return text;
}

TEST(ByteMap, EachApplierGivesTheTranslationsOneAfterAnother) {
  std::mt19937 random(437);
  for (platform::Path path : platform::Paths()) {
    SCOPED_TRACE(platform::PathName(path));
    const trline::ByteMap::Applier apply = trline::ByteMap::ApplierFor(path);
    for (int trial = 0; trial < 3000; ++trial) {
      Translations translations;
      const trline::ByteMap map = RandomMap(random, trial, &translations);
      const std::string line = RandomText(random, static_cast<size_t>(trial % 256));
      trline::WorkLine in, out;
      trline::LoadLine(line, &in);
      out.size = apply(map, in.bytes, in.size, out.bytes);
      ASSERT_EQ(out.view(), OneAfterAnother(translations, line)) << "trial " << trial;
    }
  }
}

// Texts of any length, around the 64-byte groups and up to a whole buffer, in buffers
// with just the room the appliers may use.
TEST(ByteMap, EachTextApplierGivesTheTranslationsOneAfterAnother) {
  std::mt19937 random(850);
  const size_t sizes[] = {0, 1, 63, 64, 65, 127, 128, 129, 300, 4095, 4096};
  constexpr size_t kRoom = trline::ByteMap::kTextRoom;
  for (platform::Path path : platform::Paths()) {
    SCOPED_TRACE(platform::PathName(path));
    const trline::ByteMap::TextApplier apply = trline::ByteMap::TextApplierFor(path);
    for (int trial = 0; trial < 660; ++trial) {
      Translations translations;
      const trline::ByteMap map = RandomMap(random, trial, &translations);
      const std::string text = RandomText(random, sizes[trial % std::size(sizes)]);
      std::string in = text + std::string(kRoom, '\x80');
      std::string out(text.size() + kRoom, '\0');
      out.resize(apply(map, in.data(), text.size(), out.data()));
      ASSERT_EQ(out, OneAfterAnother(translations, text)) << "trial " << trial;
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
