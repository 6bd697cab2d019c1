/*
 * Checks each stage by sending a stream through the sink it starts and comparing what comes out
 * with an independent result: a plain model of the lines, a whole-text replacement, iconv, or
 * bytes written out by hand. Most streams pass through one helper that cuts them into random
 * blocks, so a result must not depend on where a block ends. The generators have fixed seeds,
 * which makes a run repeatable. Stages are prepared once and started again for further streams, so
 * anything that one stream left behind in a stage would show in the next. Errors are checked by
 * the line and column they carry and, in most cases, by their message.
 */
#include "xlt/stages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/random_text.h"
#include "xlt/charset_conversion.h"
#include "xlt/test_models.h"

namespace {

using testing_support::RandomText;
using xlt_testing::Collect;
using xlt_testing::ReplaceEach;

// The text through the stage, given in blocks of random sizes up to `largest`.
std::string Through(const xlt::Stage& stage, std::string_view text, std::mt19937& random, size_t largest) {
  // The collector is declared before the sink that writes into it, so it is destroyed after it.
  Collect out;
  const std::unique_ptr<xlt::Sink> sink = stage.Start(out);
  for (size_t at = 0; at < text.size();) {
    // A block has at least one byte, so the loop advances; `largest` must not be 0, as it is the
    // divisor. An empty text gets no Put at all, just the End.
    const size_t size = std::min(text.size() - at, 1 + random() % largest);
    // An UnmappableCharacter thrown here or by End leaves the helper uncaught, and callers that
    // expect a stop catch it around the call.
    sink->Put(text.substr(at, size));
    at += size;
  }
  // Bytes that a stage holds back, such as the start of a character cut by a block, can come out
  // as late as this, so the text is read after it.
  sink->End();
  EXPECT_TRUE(out.ended);
  return out.text;
}

struct Pair {
  std::string from;
  std::string to;
};

// Each line's text through every translation in turn, its end (LF, or CR LF) as it came.
std::string LinesModel(const std::string& text, const std::vector<Pair>& table) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    // The LF is taken with its line, so the next search starts behind it; a last line without one
    // runs to the end of the text.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, end - at);
    std::string ending;
    if (!line.empty() && line.back() == '\n') {
      ending = "\n";
      line.pop_back();
      // One CR at most goes to the end: "a\r\r\n" leaves the text "a\r", whose CR the table may
      // translate. A CR that ends the text with no LF after it is text as well.
      if (!line.empty() && line.back() == '\r') {
        ending = "\r\n";
        line.pop_back();
      }
    }
    // Each translation reads what the one before it wrote: with a to b and then b to c, an "a"
    // comes out as "c".
    for (const Pair& t : table) line = ReplaceEach(line, t.from, t.to);
    out += line + ending;
    at = end;
  }
  return out;
}

table::TranslationTable TableOf(const std::vector<Pair>& pairs) {
  table::TranslationTable table;
  table.count = static_cast<int>(pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    table.from[i] = pairs[i].from;
    table.to[i] = pairs[i].to;
  }
  return table;
}

TEST(LineStage, EveryLineGetsEveryTranslationInTurnWhateverItsLengthAndTheBlocks) {
  std::mt19937 random(255);
  // Translations of the line's bytes, a CR among them, one of an LF (never matched),
  // and ones that grow a line past 255 characters.
  const std::string alphabet = "ab\r";
  // The lengths are those before translation. In the case that grows, "aa" becomes "aaaaaa" and
  // then "aaa", so a line can be longer between two translations than it is at the end.
  struct Case {
    const char* what;
    int minLength, maxLength;  // of a line
    std::vector<Pair> table;
  } cases[] = {
      {"one map of bytes", 0, 40, {{"a", "b"}, {"\r", ""}, {"b", "c"}}},
      {"one map that leaves the ends alone", 0, 300, {{"a", "b"}, {"b", ""}}},
      {"strings", 0, 60, {{"ab", "ba"}, {"\r", "<CR>"}, {"\n", "x"}, {"bb", ""}}},
      {"growing past 255", 100, 200, {{"a", "aaa"}, {"aaaa", "a"}}},
      {"long lines", 200, 3000, {{"ab", "b"}, {"b", "ab"}}},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<xlt::Stage> stage = xlt::MakeLineStage(TableOf(c.table));
    for (int trial = 0; trial < 20; ++trial) {
      std::string text;
      for (int line = 0, lines = static_cast<int>(random() % 12); line < lines; ++line) {
        text += RandomText(random, alphabet, c.minLength, c.maxLength);
        const int end = static_cast<int>(random() % 3);
        // The third ending puts a CR of the text before a CR LF, so one CR is translated and the
        // other is not.
        text += end == 0 ? "\n" : end == 1 ? "\r\n" : "\r\r\n";
      }
      if (random() % 2) text += RandomText(random, alphabet, 0, 20);  // a last line without end
      ASSERT_EQ(Through(*stage, text, random, 1 + random() % 700), LinesModel(text, c.table))
          << c.what << ", trial " << trial;
    }
  }
}

TEST(LineStage, TakesALineOfMegabytes) {
  std::mt19937 random(1);
  const std::vector<Pair> table = {{"ab", "x"}, {"x", "yz"}};
  const std::unique_ptr<xlt::Stage> stage = xlt::MakeLineStage(TableOf(table));
  // The first line holds 3,145,728 bytes and a block at most 131,072, so it spans 24 blocks or
  // more. The second line has no end and comes out at End at the latest.
  const std::string text = RandomText(random, "ab", 3 << 20) + "\r\n" + RandomText(random, "ab", 100);
  EXPECT_EQ(Through(*stage, text, random, 1 << 17), LinesModel(text, table));
}

// iconv's conversion of the whole text, or nothing when it stops.
std::optional<std::string> Iconv(const std::string& text, const char* from, const char* to) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Four bytes of room for each byte of input cover the pairs used here; the 16 more leave space
  // for a byte-order mark. A conversion that needed more would fail and give nothing.
  std::string out(text.size() * 4 + 16, '\0');
  // iconv takes a pointer to non-const input but does not write through it.
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* o = out.data();
  size_t outLeft = out.size();
  const size_t result = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) return std::nullopt;
  // What iconv left of the room is cut off, so the string holds just the bytes written.
  out.resize(out.size() - outLeft);
  return out;
}

TEST(ByteStage, ConvertsAsIconvAndStopsAtTheFirstByteTheTargetLacks) {
  std::string every;
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  std::mt19937 random(437);
  const xlt::CharsetConversion toUtf8 = xlt::MakeConversion("CP437", "UTF-8", xlt::Unmappable::kError, 0);
  EXPECT_EQ(Through(*xlt::MakeByteStage(toUtf8), every + every, random, 100), *Iconv(every + every, "CP437", "UTF-8"));

  // CP437 has no byte without a character; ISO-8859-1 lacks the box drawings.
  const xlt::CharsetConversion toLatin1 = xlt::MakeConversion("CP437", "ISO-8859-1", xlt::Unmappable::kError, 0);
  const std::unique_ptr<xlt::Stage> stage = xlt::MakeByteStage(toLatin1);
  Collect out;
  const std::unique_ptr<xlt::Sink> sink = stage->Start(out);
  sink->Put("caf\x82\nna");
  try {
    sink->Put("\x8bve\n\r\n ab\xB3");
    FAIL() << "no stop";
  } catch (const xlt::UnmappableCharacter& unmappable) {
    EXPECT_EQ(unmappable.line, 4u);
    EXPECT_EQ(unmappable.column, 4u);
    EXPECT_STREQ(unmappable.what(), "cannot convert the byte 0xB3 from CP437 to ISO-8859-1");
  }
  // What precedes the stop has already been passed on when the exception leaves Put.
  EXPECT_EQ(out.text, "caf\xE9\nna\xEFve\n\r\n ab");
}

// The first byte that stops the stream is found wherever it stands in a block: before,
// inside and after a stretch of 64 bytes, among bytes from 128 up that pass, and where a
// byte below 128 stops it too; its line and column count every line end before it.
TEST(ByteStage, FindsTheFirstStopWhereverItStands) {
  xlt::CharsetConversion lacksBell = xlt::MakeConversion("CP437", "ISO-8859-1", xlt::Unmappable::kError, 0);
  // The flag and the output string are changed together, so that byte 7 is lacking by both.
  lacksBell.unmapped.set(7);
  lacksBell.output[7].clear();
  struct Case {
    const xlt::CharsetConversion* conversion;
    char stop;
  };
  const xlt::CharsetConversion toLatin1 = xlt::MakeConversion("CP437", "ISO-8859-1", xlt::Unmappable::kError, 0);
  std::mt19937 random(64);
  for (const Case& c : {Case{&toLatin1, '\xB3'}, Case{&lacksBell, '\x07'}}) {
    const std::unique_ptr<xlt::Stage> stage = xlt::MakeByteStage(*c.conversion);
    // Offsets 63 and 127 are the last bytes of a stretch of 64, 64 is the first of one, and 130
    // lies inside the third.
    for (const size_t at : {size_t{0}, size_t{63}, size_t{64}, size_t{127}, size_t{130}, size_t{5000}}) {
      // Mappable bytes from 128 up, LFs, then the stop and a second one after it.
      std::string text = RandomText(random, "ab\x82\x8b\n", at);
      text += c.stop;
      text += RandomText(random, "ab\x82\n", 100) + c.stop;
      // The byte at `at` is the stop itself, so this finds the last LF before it. With an LF at 60
      // and the stop at 63 the column is 3; with no LF before it, it is 64.
      const size_t lastEnd = text.rfind('\n', at);
      Collect out;
      const std::unique_ptr<xlt::Sink> sink = stage->Start(out);
      try {
        sink->Put(text);
        ADD_FAILURE() << "no stop at " << at;
      } catch (const xlt::UnmappableCharacter& unmappable) {
        EXPECT_EQ(unmappable.line, 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')) << at;
        EXPECT_EQ(unmappable.column, lastEnd == std::string::npos ? at + 1 : at - lastEnd) << at;
      }
      // Both conversions give one byte for each byte that passes, so the output is as long as the
      // text before the stop.
      EXPECT_EQ(out.text.size(), at) << at;
    }
  }
}

TEST(FromUtf8Stage, ConvertsEachCharacterWhereverTheBlocksCutIt) {
  std::mt19937 random(850);
  // ASCII, characters of two and three bytes, one the target lacks, a byte that is no
  // UTF-8, a sequence cut short and an overlong form.
  const std::string text = "caf\xC3\xA9 \xE2\x94\x82 \xE2\x82\xAC x\xFFy \xC3z \xC0\xAF.\n";
  // Under kReplace the three bytes of U+20AC make one '?', while the overlong C0 AF makes two, one
  // for each byte. A cut sequence costs just its own byte: the z after C3 stays.
  struct Case {
    xlt::Unmappable unmappable;
    std::string expected;
  } cases[] = {
      {xlt::Unmappable::kDrop, "caf\x82 \xB3  xy z .\n"},
      {xlt::Unmappable::kReplace, "caf\x82 \xB3 ? x?y ?z ??.\n"},
      {xlt::Unmappable::kKeep, "caf\x82 \xB3 \xE2\x82\xAC x\xFFy \xC3z \xC0\xAF.\n"},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<xlt::Stage> stage = xlt::MakeFromUtf8Stage(xlt::MakeConversion("UTF-8", "CP437", c.unmappable, '?'));
    // Blocks of one byte cut every longer sequence at each place it can be cut.
    for (size_t largest : {1, 2, 3, 5, 100}) {
      EXPECT_EQ(Through(*stage, text, random, largest), c.expected) << static_cast<int>(c.unmappable) << ", " << largest;
    }
  }
  // As iconv -c drops what the target lacks, for every character of the target.
  std::string every;
  for (int c = 32; c < 256; ++c) every += static_cast<char>(c);
  // Each of these characters came from a byte of CP437, so the way back has to restore them all
  // and drop none.
  const std::string utf8 = *Iconv(every, "CP437", "UTF-8");
  const auto drop = xlt::MakeFromUtf8Stage(xlt::MakeConversion("UTF-8", "CP437", xlt::Unmappable::kDrop, 0));
  EXPECT_EQ(Through(*drop, utf8, random, 7), every);
}

TEST(FromUtf8Stage, AnErrorNamesTheCharacterAndWhereItStands) {
  struct Case {
    std::vector<std::string> blocks;
    uint64_t line, column;
    const char* what;
  } cases[] = {
      {{"ab\ncd\xE2\x82", "\xAC"}, 2, 3, "cannot convert U+20AC to CP437"},
      {{"\n\n", "x\xFF"}, 3, 2, "the byte 0xFF is no UTF-8"},
      {{"a\xC3"}, 1, 2, "the byte 0xC3 is no UTF-8"},  // cut off by the end
  };
  for (const Case& c : cases) {
    const auto stage = xlt::MakeFromUtf8Stage(xlt::MakeConversion("UTF-8", "CP437", xlt::Unmappable::kError, 0));
    Collect out;
    const std::unique_ptr<xlt::Sink> sink = stage->Start(out);
    try {
      for (const std::string& block : c.blocks) sink->Put(block);
      // A lone C3 could still be completed by a next block, so the last case stops here and not in
      // Put.
      sink->End();
      ADD_FAILURE() << c.what << ": no stop";
    } catch (const xlt::UnmappableCharacter& unmappable) {
      EXPECT_EQ(unmappable.line, c.line) << c.what;
      EXPECT_EQ(unmappable.column, c.column) << c.what;
      EXPECT_STREQ(unmappable.what(), c.what);
    }
  }
}

TEST(Utf8CheckStage, PassesTheCharactersATableTranslatesAndMeetsThePolicyWithTheOthers) {
  std::mt19937 random(1252);
  // The table translates é and one helper code; € and ß are not in it.
  const std::vector<std::string> characters = {"\xC3\xA9", "\x01"};
  // CP437 has a byte for ß, yet the policy applies to it: the table's characters decide what
  // passes, not the set named as the target. The characters that pass stay in UTF-8.
  const std::string text = "caf\xC3\xA9 \xE2\x82\xAC\x01 stra\xC3\x9F\xC3\n";
  struct Case {
    xlt::Unmappable unmappable;
    std::string expected;
  } cases[] = {
      {xlt::Unmappable::kDrop, "caf\xC3\xA9 \x01 stra\n"},
      {xlt::Unmappable::kReplace, "caf\xC3\xA9 ?\x01 stra??\n"},
      {xlt::Unmappable::kKeep, text},
  };
  for (const Case& c : cases) {
    const auto stage = xlt::MakeUtf8CheckStage(characters, "CP437", c.unmappable, '?');
    EXPECT_EQ(Through(*stage, text, random, 3), c.expected) << static_cast<int>(c.unmappable);
  }
  const auto stage = xlt::MakeUtf8CheckStage(characters, "CP437", xlt::Unmappable::kError, 0);
  try {
    Through(*stage, text, random, 4);
    ADD_FAILURE() << "no stop";
  } catch (const xlt::UnmappableCharacter& unmappable) {
    // "caf" takes three bytes, é two and the space one, so the € starts at byte 7, though it is
    // the sixth character.
    EXPECT_EQ(unmappable.column, 7u);  // in bytes
    EXPECT_STREQ(unmappable.what(), "cannot convert U+20AC to CP437");
  }
}

TEST(IconvStage, ConvertsAnyPairAsIconvDoesWhereverTheBlocksCutACharacter) {
  std::mt19937 random(16);
  std::string text;
  for (int i = 0; i < 300; ++i) text += "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n";
  // The expected text has its mark at the start alone, so a stage that began its conversion anew
  // for each block would not match it.
  const std::string utf16 = *Iconv(text, "UTF-8", "UTF-16");  // with one byte-order mark
  struct Case {
    const char* from;
    const char* to;
    const std::string& in;
    const std::string& out;
  } cases[] = {{"UTF-8", "UTF-16", text, utf16}, {"UTF-16", "UTF-8", utf16, text}};
  for (const Case& c : cases) {
    const xlt::CharsetConversion conversion = xlt::MakeConversion(c.from, c.to, xlt::Unmappable::kError, 0);
    // The stage below is made for this kind, so the test ends here if another was chosen.
    ASSERT_EQ(conversion.kind, xlt::CharsetConversion::Kind::kIconv);
    const std::unique_ptr<xlt::Stage> stage = xlt::MakeIconvStage(conversion);
    for (size_t largest : {1, 3, 1000}) EXPECT_EQ(Through(*stage, c.in, random, largest), c.out) << c.from << " " << largest;
  }
  // What the target lacks is an error where it stands, or left out with -c.
  const std::string mixed = "ab\nc\xE2\x82\xAC\xFF" "d\n";
  const auto drop = xlt::MakeIconvStage(xlt::MakeConversion("UTF-8", "SHIFT_JIS", xlt::Unmappable::kDrop, 0));
  EXPECT_EQ(Through(*drop, mixed, random, 2), "ab\ncd\n");
  const auto stop = xlt::MakeIconvStage(xlt::MakeConversion("UTF-8", "SHIFT_JIS", xlt::Unmappable::kError, 0));
  try {
    Through(*stop, mixed, random, 2);
    ADD_FAILURE() << "no stop";
  } catch (const xlt::UnmappableCharacter& unmappable) {
    EXPECT_EQ(unmappable.line, 2u);
    EXPECT_EQ(unmappable.column, 2u);
  }
  // The refusal comes from making the conversion, before there is a stage.
  EXPECT_THROW(xlt::MakeConversion("UTF-8", "UTF-16", xlt::Unmappable::kKeep, 0), xlt::ConversionRefused);
}

TEST(StreamStage, FindsEveryOccurrenceAsSedDoesOneByteOrMore) {
  std::mt19937 random(7);
  // An LF is matched here like any other byte, unlike in the line stage. For "aab" a failed start
  // must not lose a later one: "aaab" gives "ax".
  for (const Pair& t : std::vector<Pair>{{"\n", "\r\n"}, {"a", ""}, {"aab", "x"}, {"a", std::string(30, 'y')}}) {
    const std::unique_ptr<xlt::Stage> stage = xlt::MakeStreamStage(t.from, t.to);
    for (int trial = 0; trial < 20; ++trial) {
      const std::string text = RandomText(random, "aab\n", 0, 500);
      ASSERT_EQ(Through(*stage, text, random, 1 + random() % 50), ReplaceEach(text, t.from, t.to)) << t.from;
    }
  }
}

}  // namespace
