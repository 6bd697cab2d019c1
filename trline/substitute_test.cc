#include "trline/substitute.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fuzz/models.h"
#include "tests/support/random_text.h"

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

std::unique_ptr<table::TranslationTable> Table(const models::Pairs& translations) {
  auto t = std::make_unique<table::TranslationTable>();
  for (const auto& [from, to] : translations) {
    t->from[t->count] = from;
    t->to[t->count] = to;
    ++t->count;
  }
  return t;
}

// The translated line, the same on every path as on the plain one, and the same again
// when the translator has seen the line's words before.
std::string Apply(const models::Pairs& translations, const std::string& text, bool* cut = nullptr) {
  auto t = Table(translations);
  std::string plainResult;
  bool plainCut = false;
  for (platform::Path path : platform::Paths()) {
    SCOPED_TRACE(platform::PathName(path));
    const trline::LineTranslator translator(*t, path);
    std::string result;
    bool resultCut = false;
    for (int pass = 0; pass < 2; ++pass) {
      String255 line(text);
      const bool lineCut = translator.Apply(&line);
      if (pass == 0) {
        resultCut = lineCut;
        result = line.str();
      } else {
        EXPECT_EQ(line.str(), result) << "the second time differs";
        EXPECT_EQ(lineCut, resultCut) << "the second time differs";
      }
    }
    if (path == platform::Path::kPlain) {
      plainResult = result;
      plainCut = resultCut;
    } else {
      EXPECT_EQ(result, plainResult) << "the path and the plain one differ";
      EXPECT_EQ(resultCut, plainCut) << "the path and the plain one differ";
    }
  }
  if (cut) *cut = plainCut;
  return plainResult;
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
  auto text = [&](int minLength, int maxLength, std::string_view alphabet) {
    return testing_support::RandomText(random, alphabet, minLength, maxLength);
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
    for (platform::Path path : platform::Paths()) {
      String255 translated = line;
      trline::LineTranslator(*t, path).Apply(&translated);
      ASSERT_EQ(translated.str(), expected.str()) << "trial " << trial << ", " << platform::PathName(path);
    }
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

// A table of one-byte translations is one map, applied where the line stands: bytes
// changed, deleted (the rest moving up), and bytes from 128 up found sixteen at a time
// where the map leaves ASCII alone.
TEST(LineTranslator, AppliesASingleMapAsThePlainModelDoes) {
  std::mt19937 random(128);
  for (int trial = 0; trial < 2000; ++trial) {
    const bool asciiToo = trial % 4 == 0;
    models::Pairs pairs;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      const char from = static_cast<char>(asciiToo ? random() % 256 : 128 + random() % 128);
      const int kind = static_cast<int>(random() % 3);  // deleted, to ASCII, to a high byte
      const std::string to = kind == 0 ? "" : std::string(1, static_cast<char>(kind == 1 ? 'a' + random() % 26 : 128 + random() % 128));
      pairs.emplace_back(std::string(1, from), to);
    }
    std::string line;
    const size_t length = random() % 249;
    for (size_t i = 0; i < length; ++i) {
      line += static_cast<char>(random() % 4 == 0 ? 128 + random() % 128 : 'A' + random() % 26);
    }
    ASSERT_EQ(Apply(pairs, line), models::TranslateLine(pairs, line)) << "trial " << trial;
  }
}

// Long runs of translations go through the automaton (or, past its budget, one by one);
// either way each translation works on the result of the ones before.
TEST(LineTranslator, MatchesThePlainModelOnLongRandomTables) {
  std::mt19937 random(20261221);
  auto text = [&](int minLength, int maxLength, std::string_view alphabet) {
    return testing_support::RandomText(random, alphabet, minLength, maxLength);
  };
  std::string wide;
  for (int c = 1; c < 256; ++c) wide += static_cast<char>(c);
  for (int trial = 0; trial < 1500; ++trial) {
    auto t = std::make_unique<table::TranslationTable>();
    const bool huge = trial % 50 == 0;  // beyond the automaton's budget
    const bool many = trial % 50 == 25;  // within it, with sets of eight words
    t->count = huge ? 512 : many ? 400 : std::uniform_int_distribution<>(8, 80)(random);
    const std::string alphabet = trial % 3 == 0 ? "ab" : trial % 3 == 1 ? "abcd" : "abcdefgh\x82";
    for (int i = 0; i < t->count; ++i) {
      int kind = static_cast<int>(random() % 10);
      if (huge) {
        t->from[i] = text(20, 25, wide);
        t->to[i] = text(0, 3, "xyz");
      } else if (many) {  // one run: no map between
        t->from[i] = text(2, 5, alphabet);
        t->to[i] = text(0, 7, alphabet + "XY");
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
    String255 source(text(0, 248, alphabet + "Z"));
    if (huge && random() % 2) source = String255(t->from[random() % 512].str() + source.str());
    String255 expected = source;
    models::Pairs pairs;
    for (int i = 0; i < t->count; ++i) {
      if (!t->from[i].empty()) expected = ModelSubstitute(t->from[i], t->to[i], expected);
      pairs.emplace_back(t->from[i].str(), t->to[i].str());
    }
    bool expectedCut = false;
    ASSERT_EQ(models::TranslateLine(pairs, source.view(), &expectedCut), expected.str());
    for (platform::Path path : platform::Paths()) {
      SCOPED_TRACE(platform::PathName(path));
      String255 line = source;
      const bool cut = trline::LineTranslator(*t, path).Apply(&line);
      ASSERT_EQ(line.str(), expected.str()) << "trial " << trial;
      ASSERT_EQ(cut, expectedCut) << "trial " << trial;
    }
  }
}

// A replacement that puts in a byte no from-string holds (Z) splits a word; the pieces
// go on from the translation that split them. Both lines hold the piece ab, made before
// the translation ab -> xy in one word and after it in the other, in either order.
TEST(LineTranslator, APieceGoesOnFromTheTranslationThatMadeIt) {
  const models::Pairs table = {{"q1", "q"}, {"q2", "q"}, {"q3", "q"}, {"q4", "q"}, {"q5", "q"}, {"q6", "q"},
                               {"q7", "q"}, {"q8", "q"}, {"c", "ZZ"}, {"ab", "xy"}, {"d", "bZZ"}, {"ab", "W"}};
  for (const std::string line : {"abc ad", "ad abc", "abc ad abc ad"}) {
    EXPECT_EQ(Apply(table, line), models::TranslateLine(table, line)) << line;
  }
  EXPECT_EQ(Apply(table, "abc ad"), "xyZZ WZZ");
}

// A line is cut when a translation's whole result passes 255 characters, even when a
// later one makes it short again; each kind of stage: a byte map, a short run of
// translations tested one by one, a long one searched for with the automaton.
TEST(LineTranslator, TellsWhetherATranslationCutTheLine) {
  auto repeated = [](const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
  };
  const models::Pairs padding = {{"q1", "q"}, {"q2", "q"}, {"q3", "q"}, {"q4", "q"},
                                 {"q5", "q"}, {"q6", "q"}, {"q7", "q"}, {"q8", "q"}};
  struct Case {
    const char* what;
    models::Pairs table;
    std::string line;
    bool cut;
  } cases[] = {
      {"exactly 255", {{"a", "aaa"}}, std::string(85, 'a'), false},
      {"256", {{"a", "aaa"}, {"b", "bb"}}, std::string(85, 'a') + "b", true},
      {"40 tabs", {{"\t", "        "}}, std::string(40, '\t'), true},
      {"cut, then short again", {{"a", "aaaa"}, {"aaaa", ""}}, std::string(100, 'a'), true},
      {"a byte map never cuts", {{"a", "b"}, {"c", ""}}, std::string(248, 'a'), false},
      {"shrinking", {{"ab", "a"}}, std::string(124, 'a') + std::string(124, 'b'), false},
      // A word that passes 255 and shrinks again: its line is cut every time.
      {"a word cut", {{"a", std::string(18, 'a')}, {"aaa", ""}}, std::string(18, 'a') + "b" + std::string(9, 'a'), true},
      // A word split by the X put in, whose pieces grow each below 255 but together past it.
      {"pieces of a word cut", {{"ab", "aXb"}, {"a", std::string(20, 'a')}}, repeated("ab", 12), true},
      {"pieces of a word short again",
       {{"ab", "aXb"}, {"a", std::string(20, 'a')}, {"aaaaa", ""}},
       repeated("ab", 12) + "b",
       true},
  };
  for (const Case& c : cases) {
    for (bool searched : {false, true}) {
      models::Pairs table = c.table;
      if (searched) table.insert(table.begin(), padding.begin(), padding.end());
      bool modelCut = false;
      const std::string expected = models::TranslateLine(table, c.line, &modelCut);
      ASSERT_EQ(modelCut, c.cut) << c.what;
      bool cut = false;
      EXPECT_EQ(Apply(table, c.line, &cut), expected) << c.what;
      EXPECT_EQ(cut, c.cut) << c.what << (searched ? ", searched" : "");
      bool substituteCut = false;
      String255 substituted(c.line);
      for (const auto& [from, to] : table) {
        bool one = false;
        substituted = trline::Substitute(from, to, substituted, &one);
        substituteCut = substituteCut || one;
      }
      EXPECT_EQ(substituted.str(), expected) << c.what;
      EXPECT_EQ(substituteCut, c.cut) << c.what;
    }
  }
}

// Phrases: from-strings of words joined by a blank (or a dot), which part the line's
// words too; words that a phrase may join are translated together. One translator
// takes many lines, so that what it remembers of one line meets the next.
TEST(LineTranslator, MatchesThePlainModelOnTablesWithPhrases) {
  std::mt19937 random(20270101);
  const std::vector<std::string> vocabulary = {"a", "b", "ab", "ba", "aa", "of", "the", "bab", "abba"};
  auto phrase = [&](int words, char join) {
    std::string text;
    for (int w = 0; w < words; ++w) {
      if (w > 0) text += join;
      text += vocabulary[random() % vocabulary.size()];
    }
    return text;
  };
  for (int trial = 0; trial < 300; ++trial) {
    auto t = std::make_unique<table::TranslationTable>();
    t->count = std::uniform_int_distribution<>(8, 60)(random);
    models::Pairs pairs;
    for (int i = 0; i < t->count; ++i) {
      const int kind = static_cast<int>(random() % 8);
      const char join = trial % 4 == 3 && random() % 2 ? '.' : ' ';
      std::string from = phrase(kind < 3 ? 1 + kind : 1, join);
      std::string to = testing_support::RandomText(random, kind == 7 ? "ab ." : "abthofX", 0, kind == 6 ? 25 : 6);
      if (random() % 10 == 0) to = phrase(1 + static_cast<int>(random() % 3), ' ');
      t->from[i] = from;
      t->to[i] = to;
      pairs.emplace_back(from, to);
    }
    struct Line {
      std::string source, expected;
      bool cut = false;
    };
    std::vector<Line> lines(30);
    for (Line& line : lines) {
      const int words = std::uniform_int_distribution<>(0, 60)(random);
      for (int w = 0; w < words && line.source.size() < 240; ++w) {
        if (w > 0) line.source += random() % 8 == 0 ? (random() % 2 ? "  " : ".") : " ";
        line.source += vocabulary[random() % vocabulary.size()];
      }
      line.expected = models::TranslateLine(pairs, line.source, &line.cut);
    }
    for (platform::Path path : platform::Paths()) {
      SCOPED_TRACE(platform::PathName(path));
      const trline::LineTranslator translator(*t, path);
      for (const Line& each : lines) {
        String255 line(each.source);
        const bool cut = translator.Apply(&line);
        ASSERT_EQ(line.str(), each.expected) << "trial " << trial << ": " << each.source;
        ASSERT_EQ(cut, each.cut) << "trial " << trial << ": " << each.source;
      }
    }
  }
}

// Tables whose translations occur in every word, or in every line, where what the
// translator remembers cannot help (words longer than it keeps, each one new) or helps
// every time (the same words again), and phrases beside words. Each line goes through
// one translator three times, so that it meets what it kept of the line before.
TEST(LineTranslator, MatchesThePlainModelWhereTranslationsOccurEverywhere) {
  auto inTurn = [](int count, const std::string& from1, const std::string& to1, const std::string& from2,
                   const std::string& to2) {
    models::Pairs table;
    for (int i = 0; i < count; ++i) table.emplace_back(i % 2 ? from2 : from1, i % 2 ? to2 : to1);
    return table;
  };
  auto words = [](int count, const std::string& word) {
    std::string line;
    for (int i = 0; i < count; ++i) line += (i > 0 ? " " : "") + word;
    return line;
  };
  models::Pairs powers;  // a^k -> a^k, k from 2 to 25, in turn
  for (int i = 0; i < 512; ++i) powers.emplace_back(std::string(2 + i % 24, 'a'), std::string(2 + i % 24, 'a'));
  models::Pairs glossary;  // words to capitals, every fifth translation a phrase
  const std::vector<std::string> vocabulary = {"of", "the", "a", "house", "in", "on", "tea", "at", "an"};
  for (size_t i = 0; i < 40; ++i) {
    std::string from = vocabulary[i % vocabulary.size()];
    if (i % 5 == 4) from += " " + vocabulary[(i * 7 + 1) % vocabulary.size()];
    if (i % 10 == 9) from += " " + vocabulary[(i * 3 + 2) % vocabulary.size()];
    std::string to = from;
    to[0] = static_cast<char>(to[0] - 32);
    glossary.emplace_back(from, to);
  }
  struct Case {
    const char* what;
    models::Pairs table;
    std::vector<std::string> lines;
  } cases[] = {
      {"aa -> aa, words of 25 a", inTurn(512, "aa", "aa", "aa", "aa"), {words(9, std::string(25, 'a'))}},
      {"ab -> ab, words each new",
       inTurn(512, "ab", "ab", "ab", "ab"),
       {"abbabaababbbaabababbbaba aababbbabababbaabababbb", "babababbbaaabbbabababaab bbbaaabbabababababbbaaa"}},
      {"aa -> bb, bb -> aa, a line of 248 a", inTurn(512, "aa", "bb", "bb", "aa"), {std::string(248, 'a')}},
      {"a -> ab, ab -> a, a line of 100 a", inTurn(512, "a", "ab", "ab", "a"), {std::string(100, 'a')}},
      {"a^k -> a^k", powers, {std::string(248, 'a'), words(9, std::string(24, 'a'))}},
      // Each translation puts in what the next one takes out, in the words and across them.
      {"pending, each making the next", inTurn(64, "ab", "ba", "ba", "ab"), {words(10, "aabbab"), "ab ba abab"}},
      {"a word that changes into one seen before",
       inTurn(40, "abc", "cab", "cab", "bca"),
       {"abc cab bca", "cab cab", "bca abc"}},
      {"phrases beside words",
       glossary,
       {"of the house in the house", "a tea at an inn on the tea of a house", "of  the.the house of the"}},
      // A phrase made by a translation before it, and one whose words a translation
      // before it changed.
      {"phrases made and unmade",
       {{"x", "of the"}, {"tea", "house"}, {"of the house", "OTH"}, {"the house", "TH"}, {"e h", "E_H"},
        {"of", "Of"}, {"the", "The"}, {"in", "In"}, {"Of The", "OT"}, {"house", "hOuse"}},
       {"x house x tea", "the tea the house", "of thex tea", "xx x"}},
  };
  for (const Case& c : cases) {
    auto t = Table(c.table);
    std::vector<std::string> expected;
    std::vector<bool> expectedCut;
    for (const std::string& source : c.lines) {
      bool cut = false;
      expected.push_back(models::TranslateLine(c.table, source, &cut));
      expectedCut.push_back(cut);
    }
    for (platform::Path path : platform::Paths()) {
      const trline::LineTranslator translator(*t, path);
      for (int pass = 0; pass < 3; ++pass) {
        for (size_t n = 0; n < c.lines.size(); ++n) {
          String255 line(c.lines[n]);
          const bool cut = translator.Apply(&line);
          EXPECT_EQ(line.str(), expected[n]) << c.what << ", " << platform::PathName(path) << ": " << c.lines[n];
          EXPECT_EQ(cut, expectedCut[n]) << c.what << ", " << platform::PathName(path) << ": " << c.lines[n];
        }
      }
    }
  }
}
