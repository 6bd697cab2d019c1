/*
 * Checks StreamSubstitution against worked examples and against a literal model, on the paths that
 * platform::Paths() lists or on the best one. The examples are run through the model too, so the
 * larger tests can take its output as the expected one. The engine gets its input in pieces, while
 * the model gets it whole, so a difference can also come from state carried between two Feed
 * calls. Output is complete only after Finish and then Flush.
 */
#include "trpipe/substitute_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fuzz/models.h"
#include "tests/support/random_text.h"
#include "tests/support/string_output.h"

namespace {

using trpipe::CodeString;

using testing_support::StringOutput;

// Keeps -1 as a code, which the text overload below cannot produce. The list must fit the array in
// CodeString, as its length is not tested here.
CodeString Codes(const std::vector<int>& codes) {
  CodeString result;
  for (int code : codes) result.codes[result.count++] = static_cast<int16_t>(code);
  return result;
}

CodeString Codes(std::string_view text) {
  std::vector<int> codes;
  // Going through unsigned char keeps bytes from 128 up positive: as a signed char, 0xFF would
  // become -1, the code that writes nothing.
  for (unsigned char c : text) codes.push_back(c);
  return Codes(codes);
}

// The substitution done literally, one byte at a time, holding the pending bytes.
std::string Model(const CodeString& from, const CodeString& to, std::string_view input) {
  return models::SubstituteStreamBySteps(std::vector<int>(from.codes, from.codes + from.count),
                                         std::vector<int>(to.codes, to.codes + to.count), input);
}

// The engine on the path over the input cut into pieces of the given sizes (the last
// size repeats).
std::string Substitute(platform::Path path, const CodeString& from, const CodeString& to, std::string_view input,
                       const std::vector<size_t>& pieces = {1 << 20}, size_t capacity = 4096) {
  StringOutput out(capacity);
  trpipe::StreamSubstitution substitution(from, to, path);
  // The index stops at the last entry: sizes 3 and 5 cut 12 bytes into 3, 5 and 4. The list must
  // not be empty, and its last size must not be 0, or the loop would never end.
  for (size_t i = 0; !input.empty(); i = std::min(i + 1, pieces.size() - 1)) {
    size_t n = std::min(pieces[i], input.size());
    substitution.Feed(input.substr(0, n), out);
    input.remove_prefix(n);
  }
  // Finish writes the bytes of a match still pending into the buffer, and Flush passes them on to
  // the text; without both the tail could be missing.
  substitution.Finish(out);
  out.Flush();
  return out.text;
}

TEST(StreamSubstitution, GivesTheOutputOfTheExamples) {
  // Built from a count and a character, because a string made from the literal "\0" would stop at
  // the NUL and be empty.
  const std::string cr = "\r", z = std::string(1, '\0');
  struct Case {
    CodeString from, to;
    std::string input, output;
  } cases[] = {
      {Codes("aa"), Codes("X"), "aaa", "Xa"},  // matches do not overlap
      {Codes("aab"), Codes("X"), "aaab", "aaab"},  // the occurrence inside a failed match is missed
      {Codes("aab"), Codes("X"), "xaab", "xX"},
      {Codes("aab"), Codes("X"), "aaac", "aaac"},
      {Codes("aab"), Codes("X"), "aaaab", "aaX"},
      {Codes("ab"), Codes("X"), "aab", "aX"},
      {Codes("abc"), Codes("X"), "xab", "xab"},  // the input ends inside a match
      {Codes("abc"), Codes("X"), "", ""},
      {Codes({10}), Codes({13, 10}), "a\r\nb\n", "a\r\r\nb\r\n"},
      {Codes("A"), Codes({-1}), "ABAA", "B"},
      {Codes("AB"), Codes(""), "xABy", "xy"},
      {Codes(""), Codes({13}), "ab", "a\rb\r"},  // every byte matches the empty string
      {Codes(""), Codes(""), "ab", "ab"},
      {Codes("a"), Codes({0, 200, -1, 255}), "a", z + "\xC8\xFF"},
      {Codes("abab"), Codes("X"), "abababab", "XX"},
      {Codes("abab"), Codes("X"), "abaabab", "abaX"},
      // Long inputs, which the scan tests 64 bytes at a time.
      {Codes("abc"), Codes("X"), std::string(100, '-') + "ababc" + std::string(70, '-'),
       std::string(100, '-') + "abX" + std::string(70, '-')},
      {Codes("aba"), Codes("X"), std::string(70, 'b') + "ababa" + std::string(70, 'a'),
       std::string(70, 'b') + "Xba" + std::string(70, 'a')},
      {Codes("aab"), Codes("X"), std::string(80, 'a') + "b" + std::string(80, 'c'),
       std::string(78, 'a') + "X" + std::string(80, 'c')},
  };
  // In the case "aaaab" with from-string "aab", the first two bytes match and the third does not,
  // so "aa" goes out and matching restarts at the third byte, where "aab" is found: "aaX". The 80
  // a's before a b are likewise given up in pairs, which leaves the last pair to match.
  for (const Case& c : cases) {
    for (platform::Path path : platform::Paths()) {
      EXPECT_EQ(Substitute(path, c.from, c.to, c.input), c.output) << c.input << ", " << platform::PathName(path);
    }
    EXPECT_EQ(Model(c.from, c.to, c.input), c.output) << "model: " << c.input;
  }
}

TEST(StreamSubstitution, HoldsBackOnlyTheBytesOfAnUnfinishedMatch) {
  StringOutput out(trpipe::ByteOutput::kMinimumCapacity);
  trpipe::StreamSubstitution substitution(Codes("abc"), Codes("X"), platform::BestPath());
  substitution.Feed("xyab", out);
  out.Flush();
  EXPECT_EQ(out.text, "xy");
  // The two bytes matched in the previous piece exist only as a count, and this byte completes the
  // match across the border.
  substitution.Feed("c", out);
  out.Flush();
  EXPECT_EQ(out.text, "xyX");
  substitution.Feed("ab", out);
  substitution.Finish(out);
  out.Flush();
  EXPECT_EQ(out.text, "xyXab");
}

// Long unchanged runs go out by reference to the input: they must be passed on before Feed
// returns, however many there are, and stay in order with the bytes made between them.
TEST(StreamSubstitution, PassesLongRunsOnBeforeTheInputIsReused) {
  std::mt19937 random(11);
  std::string input;
  while (input.size() < 3'000'000) {
    // The lengths lie on both sides of the 1024 bytes from which a run is referred to, so copied
    // and referred runs alternate at random.
    input.append(std::uniform_int_distribution<size_t>(1000, 1100)(random), 'x');
    input += random() % 8 ? "fox" : "fo";
  }
  // These take the scan through its three widths: "fox" tests three codes, "ff" two and "o" one.
  // The to-string is longer than 16 bytes, which keeps "o" out of the chunk replacement, where
  // nothing is referred to.
  for (const CodeString& from : {Codes("fox"), Codes("ff"), Codes("o")}) {
    const CodeString to = Codes("wolf and a long to-string");
    StringOutput out(trpipe::ByteOutput::kMinimumCapacity);
    trpipe::StreamSubstitution substitution(from, to, platform::BestPath());
    std::string block;
    for (size_t at = 0; at < input.size();) {
      const size_t n = std::min(input.size() - at, size_t{1} << (10 + random() % 12));
      block.assign(input, at, n);
      substitution.Feed(block, out);
      // The input has no '#', so a reference kept past Feed would show up in the output.
      block.assign(n, '#');  // the next read overwrites the block
      at += n;
    }
    substitution.Finish(out);
    out.Flush();
    ASSERT_EQ(out.text, Model(from, to, input));
  }
}

TEST(StreamSubstitution, AgreesWithTheLiteralStepsOnRandomStreams) {
  std::mt19937 random(20240517);
  // Gives 0 to n - 1; n must be at least 1, since 0 - 1 would wrap around.
  auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  auto text = [&](std::string_view alphabet, size_t length) {
    return testing_support::RandomText(random, alphabet, length);
  };
  const std::vector<std::string> fixedFroms = {"aab", "abab", "aa", "a", "ab", "abc", "aaab", ""};
  // The last to-string has 17 bytes, one more than the fixed-size copy and the chunk replacement
  // accept.
  const std::vector<CodeString> tos = {Codes(""), Codes("X"), Codes("YZ"), Codes({-1, 90, -1}),
                                       Codes("aab"), Codes("0123456789abcdefg")};
  for (int round = 0; round < 3000; ++round) {
    // So few letters make matches, and matches that fail partway, frequent.
    std::string alphabet = round % 2 ? "ab" : "abc";
    std::string from = round % 3 ? fixedFroms[below(fixedFroms.size())] : text(alphabet, 1 + below(6));
    const CodeString& to = tos[below(tos.size())];
    // Now and then a stream larger than a block of standard input.
    size_t length = round % 100 == 0 ? 70000 + below(70000) : below(3000);
    std::string input = text(alphabet, length);
    std::vector<size_t> pieces;
    // Pieces of at most 40 bytes are too short for the chunk replacement, which needs 128 bytes
    // left; the larger limits let it run.
    const size_t largest = round % 100 == 0 ? 65536 : round % 2 ? 40 : 700;
    for (int i = 0; i < 4; ++i) pieces.push_back(1 + below(largest));
    // A varying capacity moves the places where the buffer fills up and has to be flushed in the
    // middle of a piece.
    size_t capacity = trpipe::ByteOutput::kMinimumCapacity + below(1000);
    const std::string expected = Model(Codes(from), to, input);
    for (platform::Path path : platform::Paths()) {
      ASSERT_EQ(Substitute(path, Codes(from), to, input, pieces, capacity), expected)
          << "from " << from << " input " << input.substr(0, 200) << ", " << platform::PathName(path);
    }
  }
}

}  // namespace
