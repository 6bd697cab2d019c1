/*
 * Checks byte decoding, the single-byte test, encoding and name handling against the iconv of the
 * system. The expected values are known mappings of common sets, so that iconv must provide these
 * sets and transliteration.
 */
#include "xltgen/charset.h"

#include <gtest/gtest.h>

#include "xltgen/failure.h"

using xltgen::ByteMeaning;
using xltgen::Character;
using xltgen::Charset;

TEST(Charset, TellsWhatASingleByteStandsFor) {
  struct Case {
    const char* set;
    unsigned char byte;
    ByteMeaning meaning;
    Character character;
  } cases[] = {
      {"CP437", 0x84, ByteMeaning::kCharacter, {0xE4}},
      {"CP437", 0xB0, ByteMeaning::kCharacter, {0x2591}},
      {"CP437", 'A', ByteMeaning::kCharacter, {'A'}},
      {"WINDOWS-1252", 0x93, ByteMeaning::kCharacter, {0x201C}},
      {"WINDOWS-1252", 0x81, ByteMeaning::kUndefined, {}},
      {"UTF-8", 0x80, ByteMeaning::kUndefined, {}},
      {"UTF-8", 0xC3, ByteMeaning::kPartial, {}},
  };
  // Byte 0x81 is a gap in WINDOWS-1252. In UTF-8, 0x80 can only continue a sequence, so alone it
  // is undefined, whereas 0xC3 begins one of two bytes and is partial.
  for (const Case& c : cases) {
    Charset set(c.set);
    Character character;
    EXPECT_EQ(set.DecodeByte(c.byte, &character), c.meaning) << c.set << " " << int(c.byte);
    if (c.meaning == ByteMeaning::kCharacter) {
      EXPECT_EQ(character, c.character) << c.set;
    }
  }
}

TEST(Charset, TellsSingleByteSetsFromMultiByteOnes) {
  EXPECT_TRUE(Charset("CP437").IsSingleByte());
  EXPECT_TRUE(Charset("WINDOWS-1252").IsSingleByte());
  EXPECT_FALSE(Charset("UTF-8").IsSingleByte());
  // A UTF-16 unit takes two bytes, so a lone byte is an unfinished sequence.
  EXPECT_FALSE(Charset("UTF-16LE").IsSingleByte());
}

TEST(Charset, EncodesOrSaysItCannot) {
  EXPECT_EQ(Charset("ISO-8859-1").Encode({0xE4}), "\xe4");
  EXPECT_EQ(Charset("UTF-8").Encode({0x2591}), "\xe2\x96\x91");
  // ISO-8859-1 ends at U+00FF, so U+2591 has no place in it; with //TRANSLIT, as below, iconv may
  // put a similar character instead.
  EXPECT_EQ(Charset("ISO-8859-1").Encode({0x2591}), std::nullopt);
  EXPECT_EQ(Charset("ASCII//TRANSLIT").Encode({0x201C}), "\"");
}

TEST(Charset, KnowsUtf8ByItsSpellingsAndNamesUnknownSets) {
  for (const char* name : {"UTF-8", "utf8", "utf-8//TRANSLIT"}) {
    EXPECT_TRUE(Charset(name).IsUtf8()) << name;
  }
  EXPECT_FALSE(Charset("UTF-16").IsUtf8());
  try {
    // The decoder is opened first, with UTF-32 as its target, so this also checks that the message
    // names the source set and not UTF-32.
    Charset set("NO-SUCH-SET");
    FAIL();
  } catch (const xltgen::Failure& failure) {
    EXPECT_STREQ(failure.what(),
                 "iconv does not know the character set NO-SUCH-SET (iconv -l lists those it "
                 "knows)");
  }
  EXPECT_EQ(xltgen::CodePointText({0xE4, 0x301}), "U+00E4 U+0301");
}
