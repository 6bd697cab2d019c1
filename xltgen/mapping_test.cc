/*
 * Builds conversion tables through CharsetTable from pairs of set names and checks their
 * translations, notes, description and failure texts. Make opens both sets and hands them over
 * with a policy and an optional byte list; Pairs turns the result into a map for lookups, and
 * FailureOf turns a thrown Failure into text. The expected values rest on iconv's own mappings,
 * transliteration included.
 */
#include "xltgen/mapping.h"

#include <gtest/gtest.h>

#include <map>

#include "xltgen/failure.h"

using xltgen::Charset;
using xltgen::Table;
using xltgen::Unmappable;

namespace {

// A repeated from-string would overwrite the earlier pair here, so the tests take the number of
// translations from the table itself, not from this map.
std::map<std::string, std::string> Pairs(const Table& table) {
  std::map<std::string, std::string> pairs;
  for (const auto& t : table.translations) pairs[t.from] = t.to;
  return pairs;
}

Table Make(const char* from, const char* to, xltgen::UnmappablePolicy policy,
           const char* only = "") {
  Charset f(from);
  Charset t(to);
  // An empty list text means no limit. It must not reach ParseByteList, which throws on empty
  // text.
  return xltgen::CharsetTable(f, t, policy, *only ? xltgen::ParseByteList(only) : std::bitset<256>());
}

// Gives an empty string when the table is made, which equals none of the expected messages.
std::string FailureOf(const char* from, const char* to, xltgen::UnmappablePolicy policy,
                      const char* only = "") {
  try {
    Make(from, to, policy, only);
  } catch (const xltgen::Failure& failure) {
    return failure.what();
  }
  return "";
}

}  // namespace

TEST(CharsetTable, OneByteSetsChangeOnlyWhatDiffersAndFollowThePolicy) {
  struct Case {
    Unmappable what;
    std::string unmapped;  // the to-string of CP437 0xB0 (U+2591)
  } cases[] = {{Unmappable::kReplace, "?"}, {Unmappable::kDrop, ""}};
  for (const Case& c : cases) {
    Table table = Make("CP437", "ISO-8859-1", {c.what, '?'});
    auto pairs = Pairs(table);
    EXPECT_EQ(table.translations.size(), 128u);  // ASCII stays, every other byte changes
    EXPECT_EQ(pairs["\x84"], "\xe4");
    EXPECT_EQ(pairs["\xb0"], c.unmapped);
    EXPECT_EQ(table.translations.front().from, "\x80");
    EXPECT_EQ(table.translations.front().note, "U+00C7");
  }
  // The translations start at 0x80 and follow the from-bytes, so index 48 is 0x80 + 48 = 0xB0.
  EXPECT_EQ(Make("CP437", "ISO-8859-1", {Unmappable::kDrop, 0}).translations[48].note,
            "U+2591, not in ISO-8859-1");
}

TEST(CharsetTable, RefusesWhatItCannotConvertByName) {
  struct Case {
    const char* from;
    const char* to;
    const char* only;
    std::string failure;
  } cases[] = {
      {"CP437", "ISO-8859-1", "",
       "CP437 0x9E (U+20A7) has no equivalent in ISO-8859-1 (choose --unmappable drop or "
       "--unmappable CODE)"},
      {"WINDOWS-1252", "ISO-8859-1", "0x81",
       "the byte 0x81 is no character of WINDOWS-1252 (choose --unmappable drop or "
       "--unmappable CODE)"},
      {"UTF-8", "UTF-16LE", "", "from UTF-8 the table needs a single-byte TO, not UTF-16LE"},
      {"UTF-16LE", "CP437", "", "FROM must be a single-byte character set or UTF-8, not UTF-16LE"},
      {"UTF-8", "CP437", "0x80", "--only picks bytes of a single-byte FROM, not of UTF-8"},
      {"UTF-8", "ASCII//TRANSLIT", "",
       "the table would translate nothing: no character changes from UTF-8 to "
       "ASCII//TRANSLIT"},
      {"CP437", "ISO-8859-1", "0x41-0x5A",
       "the table would translate nothing: none of the bytes that --only picks changes from "
       "CP437 to ISO-8859-1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf(c.from, c.to, {Unmappable::kRefuse, 0}, c.only), c.failure) << c.from;
  }
}

TEST(CharsetTable, OnlyTranslatesThePickedBytes) {
  // The default policy refuses, yet 0xE9 gives a question mark and no Failure: with //TRANSLIT the
  // substitute comes from iconv itself, so the policy has nothing to act on.
  Table table = Make("WINDOWS-1252", "ASCII//TRANSLIT", {}, "0x85,0x93-0x94,0xE9");
  EXPECT_EQ(Pairs(table), (std::map<std::string, std::string>{
                              {"\x85", "..."}, {"\x93", "\""}, {"\x94", "\""}, {"\xe9", "?"}}));
}

TEST(CharsetTable, FromUtf8HoldsEveryCharacterOfTheTarget) {
  Table table = Make("UTF-8", "CP437", {});
  auto pairs = Pairs(table);
  EXPECT_EQ(table.translations.size(), 128u);
  EXPECT_EQ(pairs["\xc3\xa4"], "\x84");
  EXPECT_EQ(pairs["\xe2\x94\x9c"], "\xc3");
  // A has the same byte in both sets and so needs no translation. count does not add an entry to
  // the map, as operator[] would.
  EXPECT_EQ(pairs.count("A"), 0u);
  EXPECT_EQ(table.description.back(),
            "It holds the characters of CP437. Every other character stays as it is, in its "
            "bytes of UTF-8, since no table can list them all (--unmappable is for a "
            "single-byte FROM).");
}
