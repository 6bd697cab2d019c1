/*
 * Checks the arrangement by its effect, not by its exact order. ApplyInTurn runs the arranged list
 * over a line the way trline does, TranslateOnce works out the wanted result from the original
 * list, and the two must agree. Hand-made cases cover each kind of conflict, random code pages
 * cover mixtures of them, and a last test uses up the free codes.
 */
#include "xltgen/order.h"

#include <gtest/gtest.h>

#include <random>

#include "xltgen/failure.h"

using xltgen::Translation;

namespace {

// What trline does with a line: each translation in turn replaces every occurrence of
// its from-string, found left to right before anything is put in.
std::string ApplyInTurn(const std::vector<Translation>& translations, std::string line) {
  for (const Translation& t : translations) {
    std::string out;
    for (size_t i = 0; i < line.size();) {
      // compare stops at the line's end, so a from-string cut off there does not match. An empty
      // from-string would match without moving i and loop without end, so the lists must not hold
      // one.
      if (line.compare(i, t.from.size(), t.from) == 0) {
        out += t.to;
        i += t.from.size();
      } else {
        out += line[i++];
      }
    }
    line = out;
  }
  return line;
}

// What the table means: each character of the line translated once.
std::string TranslateOnce(const std::vector<Translation>& translations, const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size();) {
    const Translation* match = nullptr;
    for (const Translation& t : translations) {
      // The last match would win, but in these tests the from-strings are distinct and none begins
      // another, so at most one fits.
      if (line.compare(i, t.from.size(), t.from) == 0) match = &t;
    }
    if (match != nullptr) {
      out += match->to;
      i += match->from.size();
    } else {
      out += line[i++];
    }
  }
  return out;
}

std::vector<Translation> Pairs(std::initializer_list<std::pair<std::string, std::string>> list) {
  std::vector<Translation> translations;
  // The from-string doubles as the note, and helper keeps its default.
  for (const auto& [from, to] : list) translations.push_back({from, to, from});
  return translations;
}

}  // namespace

// In the chain, a to b must run after b to c: abcab then goes by way of accac to bccbc. In the
// listed order it would end as ccccc.
TEST(ArrangeForTrline, GivesEveryCharacterOneTranslation) {
  struct Case {
    const char* what;
    std::vector<Translation> translations;
    std::string line;
    bool helpers;
  } cases[] = {
      {"chain", Pairs({{"a", "b"}, {"b", "c"}}), "abcab", false},
      {"swap", Pairs({{"a", "b"}, {"b", "a"}}), "abba", true},
      {"cycle of three with longer results", Pairs({{"a", "bb"}, {"b", "c"}, {"c", "xa"}}),
       "abcabc", true},
      {"result holding its own from-string", Pairs({{"a", "aa"}, {"n", "a"}}), "banana", false},
      {"deletion", Pairs({{"x", ""}, {"y", "x"}}), "xyzzy", false},
      {"UTF-8 results that would join into another character",
       Pairs({{"\xe2\x94\x9c", "\xc3"}, {"\xc3\xb1", "\xa4"}, {"\xc3\xa4", "\x84"}}),
       "\xe2\x94\x9c\xc3\xb1 \xc3\xa4", true},
  };
  for (const Case& c : cases) {
    std::vector<Translation> arranged = xltgen::ArrangeForTrline(c.translations);
    EXPECT_EQ(ApplyInTurn(arranged, c.line), TranslateOnce(c.translations, c.line)) << c.what;
    bool helpers = false;
    // Helpers should appear just for cycles and for marks, so a needless detour fails the test
    // even when the line comes out right.
    for (const Translation& t : arranged) helpers |= t.helper;
    EXPECT_EQ(helpers, c.helpers) << c.what;
  }
  // The UTF-8 case goes wrong without the marks: the results of ├ and ñ make ä.
  const Case& utf8 = cases[5];
  EXPECT_NE(ApplyInTurn(utf8.translations, utf8.line), TranslateOnce(utf8.translations, utf8.line));
}

TEST(ArrangeForTrline, HandlesRandomCodePagesWithCyclesAndRemovals) {
  // The fixed seed repeats the same rounds on each run, so a failing round number can be looked at
  // again.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<int> targets;
    for (int b = 128; b < 256; ++b) targets.push_back(b);
    std::shuffle(targets.begin(), targets.end(), random);
    std::vector<Translation> translations;
    for (int b = 128; b < 256; ++b) {
      // The shuffled targets form a permutation of 128 to 255, which brings cycles. The three
      // draws below then remove about a tenth of the results and lengthen others, so an emptied
      // one may still gain a character.
      std::string to(1, static_cast<char>(targets[b - 128]));
      if (random() % 10 == 0) to = "";
      if (random() % 10 == 0) to += '?';
      if (random() % 10 == 0) to += static_cast<char>(128 + random() % 128);
      translations.push_back({std::string(1, static_cast<char>(b)), to, "x"});
    }
    std::vector<Translation> arranged = xltgen::ArrangeForTrline(translations);
    std::string line;
    // Gives bytes from 32 to 255. Control codes stay out because the arrangement counts on a line
    // holding none of the free ones.
    for (int i = 0; i < 200; ++i) line += static_cast<char>(32 + random() % 224);
    ASSERT_EQ(ApplyInTurn(arranged, line), TranslateOnce(translations, line)) << round;
    for (const Translation& t : arranged) {
      for (char c : t.from + t.to) {
        // Control codes may appear only in translations flagged as helpers.
        ASSERT_TRUE(static_cast<unsigned char>(c) >= 32 || t.helper) << "round " << round;
      }
    }
  }
}

TEST(ArrangeForTrline, FailsWhenTheFreeCodesRunOut) {
  // Every letter becomes all the others: no order serves, and each one parked needs a
  // code of its own while the rest still wait.
  std::vector<Translation> translations;
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (char c : letters) {
    std::string others = letters;
    others.erase(others.find(c), 1);
    translations.push_back({std::string(1, c), others.substr(0, 25), std::string(1, c)});
  }
  // A letter becomes ready once the other 25 are parked, but there are only 24 free codes, so the
  // 25th parking throws.
  EXPECT_THROW(xltgen::ArrangeForTrline(translations), xltgen::Failure);
  EXPECT_EQ(xltgen::FreeCodes().size(), 24u);
}
