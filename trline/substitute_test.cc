#include "trline/substitute.h"

#include <gtest/gtest.h>

#include <memory>
#include <cstring>
#include <random>
#include <string>

using platform::String255;
using table::TranslationString;

namespace {

// The two phases exactly as the line engine describes them: every occurrence becomes
// the byte 0 (searching again from the start each time), then every byte 0 becomes the
// to-string. Only valid where neither the line nor the strings hold the byte 0.
String255 ModelSubstitute(const TranslationString& from, const TranslationString& to,
                          String255 line) {
  int p = line.Find(from.view());
  if (p < 0) return line;
  while (p >= 0) {
    line.Erase(p, from.size());
    line.Insert(p, std::string_view("\0", 1));
    p = line.Find(from.view());
  }
  for (p = line.Find('\0'); p >= 0; p = line.Find('\0')) {
    line.Erase(p, 1);
    line.Insert(p, to.view());
  }
  return line;
}

std::string Apply(const std::vector<std::pair<std::string, std::string>>& translations,
                  const std::string& text) {
  auto t = std::make_unique<table::TranslationTable>();
  for (const auto& [from, to] : translations) {
    t->from[t->count] = from;
    t->to[t->count] = to;
    ++t->count;
  }
  trline::LineTranslator translator(*t);
  String255 line(text);
  translator.Apply(&line);
  return line.str();
}

}  // namespace

TEST(Substitute, GivesTheDocumentedResults) {
  struct Case {
    std::string from, to, line, result;
  } cases[] = {
      {"aa", "x", "aaa", "xa"},
      {"a", "aa", "banana", "baanaanaa"},
      {"a", "", "banana", "bnn"},
      {"", "x", "abc", "abc"},
      {"zz", "x", "abc", "abc"},
      {"\t", "        ", std::string(40, '\t'), std::string(255, ' ')},
      // A to-string that holds the byte 0: an ordinary byte of the result, no repeats.
      {"a", std::string("\0", 1), "banana", std::string("b\0n\0n\0", 6)},
      {"a", std::string("x\0", 2), "aa", std::string("x\0x\0", 4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trline::Substitute(c.from, c.to, c.line).str(), c.result) << c.from << "/" << c.line;
    EXPECT_EQ(Apply({{c.from, c.to}}, c.line), c.result) << c.from << "/" << c.line;
  }
}

TEST(LineTranslator, EachTranslationWorksOnTheResultOfTheOnesBefore) {
  EXPECT_EQ(Apply({{"a", "b"}, {"b", "c"}}, "abcab"), "ccccc");
  EXPECT_EQ(Apply({{"b", "c"}, {"a", "b"}}, "abcab"), "bccbc");
  EXPECT_EQ(Apply({{"a", "b"}, {"ab", "X"}, {"b", "a"}}, "aab"), "aaa");
  // A byte 0 put in by one translation is matched by a later one like any byte.
  EXPECT_EQ(Apply({{"a", std::string("\0", 1)}, {std::string("\0", 1), "z"}}, "cat"), "czt");
}

TEST(LineTranslator, MatchesThePlainTwoPhaseModelOnRandomTables) {
  std::mt19937 random(20261220);
  auto text = [&](int minLength, int maxLength, const char* alphabet) {
    int length = std::uniform_int_distribution<>(minLength, maxLength)(random);
    std::string s;
    for (int i = 0; i < length; ++i) s += alphabet[random() % std::strlen(alphabet)];
    return s;
  };
  for (int trial = 0; trial < 3000; ++trial) {
    auto t = std::make_unique<table::TranslationTable>();
    t->count = std::uniform_int_distribution<>(1, 12)(random);
    for (int i = 0; i < t->count; ++i) {
      bool oneToOne = random() % 3 == 0;
      t->from[i] = text(1, oneToOne ? 1 : 3, "abc");
      t->to[i] = text(oneToOne ? 1 : 0, oneToOne ? 1 : 6, "abcd");
    }
    String255 line(text(0, 248, "abcd"));
    String255 expected = line;
    for (int i = 0; i < t->count; ++i) expected = ModelSubstitute(t->from[i], t->to[i], expected);
    trline::LineTranslator translator(*t);
    translator.Apply(&line);
    ASSERT_EQ(line.str(), expected.str()) << "trial " << trial;
  }
}

TEST(LineTranslator, MapsBytesToNothingAsDeletions) {
  EXPECT_EQ(Apply({{"a", ""}, {"b", "a"}, {"c", ""}}, "abcabc"), "aa");
  EXPECT_EQ(Apply({{"b", "a"}, {"a", ""}}, "abcab"), "c");
  // Deletions among unchanged ASCII, on both sides of eight-byte runs.
  std::string line = "\x82" "abcdefghijklmnop\x82qrstuvwxyz0123456789\x82";
  EXPECT_EQ(Apply({{"\x82", ""}}, line), "abcdefghijklmnopqrstuvwxyz0123456789");
  EXPECT_EQ(Apply({{"\x82", "e"}}, line), "eabcdefghijklmnopeqrstuvwxyz0123456789e");
}

TEST(MultiSearch, FindsEveryOccurringStringFromAnyIndex) {
  std::mt19937 random(7);
  auto text = [&](int minLength, int maxLength, const char* alphabet) {
    int length = std::uniform_int_distribution<>(minLength, maxLength)(random);
    std::string s;
    for (int i = 0; i < length; ++i) s += alphabet[random() % std::strlen(alphabet)];
    return s;
  };
  for (int trial = 0; trial < 2000; ++trial) {
    std::vector<std::string> strings;
    int count = std::uniform_int_distribution<>(1, 40)(random);
    for (int i = 0; i < count; ++i) strings.push_back(text(0, 5, trial % 2 ? "ab" : "abcde\xFF"));
    std::vector<std::string_view> views(strings.begin(), strings.end());
    trline::MultiSearch search;
    ASSERT_TRUE(search.Build(views, 1 << 20));
    std::string haystack = text(0, 60, "abcdef\xFF");
    for (int first = 0; first <= count; ++first) {
      trline::MultiSearch::Found expected = {}, found = {};
      for (int i = first; i < count; ++i) {
        if (!strings[i].empty() && haystack.find(strings[i]) != std::string::npos) {
          expected[i / 64] |= uint64_t{1} << (i % 64);
        }
      }
      search.Collect(haystack, first, &found);
      ASSERT_EQ(found, expected) << "trial " << trial << " first " << first << " in " << haystack;
    }
  }
}

TEST(MultiSearch, RefusesTablesBeyondItsBudget) {
  std::vector<std::string> strings;
  for (int i = 0; i < 512; ++i) {
    std::string s;
    for (int k = 0; k < 25; ++k) s += static_cast<char>((i * 31 + k * 7) % 256);
    strings.push_back(s);
  }
  std::vector<std::string_view> views(strings.begin(), strings.end());
  trline::MultiSearch search;
  EXPECT_FALSE(search.Build(views, 1 << 20));
}

// Long runs of translations go through the automaton (or, past its budget, one by one);
// either way each translation works on the result of the ones before.
TEST(LineTranslator, MatchesThePlainModelOnLongRandomTables) {
  std::mt19937 random(20261221);
  auto text = [&](int minLength, int maxLength, const std::string& alphabet) {
    int length = std::uniform_int_distribution<>(minLength, maxLength)(random);
    std::string s;
    for (int i = 0; i < length; ++i) s += alphabet[random() % alphabet.size()];
    return s;
  };
  std::string wide;
  for (int c = 1; c < 256; ++c) wide += static_cast<char>(c);
  for (int trial = 0; trial < 1500; ++trial) {
    auto t = std::make_unique<table::TranslationTable>();
    const bool huge = trial % 50 == 0;  // beyond the automaton's budget
    t->count = huge ? 512 : std::uniform_int_distribution<>(8, 80)(random);
    const std::string alphabet = trial % 3 == 0 ? "ab" : trial % 3 == 1 ? "abcd" : "abcdefgh\x82";
    for (int i = 0; i < t->count; ++i) {
      int kind = static_cast<int>(random() % 10);
      if (huge) {
        t->from[i] = text(20, 25, wide);
        t->to[i] = text(0, 3, "xyz");
      } else if (kind == 0) {  // one byte into one byte or nothing: a map between groups
        t->from[i] = text(1, 1, alphabet);
        t->to[i] = text(0, 1, alphabet);
      } else if (kind == 1) {  // a growing one, which may reach the cut at 255
        t->from[i] = text(1, 1, alphabet);
        t->to[i] = text(2, 25, alphabet);
      } else {
        t->from[i] = text(kind == 2 ? 0 : 1, 5, alphabet);
        t->to[i] = text(0, 7, alphabet + "XY");
      }
    }
    String255 line(text(0, 248, alphabet + "Z"));
    if (huge && random() % 2) line = String255(t->from[random() % 512].str() + line.str());
    String255 expected = line;
    for (int i = 0; i < t->count; ++i) {
      if (!t->from[i].empty()) expected = ModelSubstitute(t->from[i], t->to[i], expected);
    }
    trline::LineTranslator translator(*t);
    translator.Apply(&line);
    ASSERT_EQ(line.str(), expected.str()) << "trial " << trial;
  }
}
