// xlt end to end: its translations held against the tools people use for the same work
// (iconv, sed, unix2dos, dos2unix, expand) on the same inputs, through every way of naming
// inputs and outputs; what becomes of a character that a conversion cannot map; its exit
// codes and messages; and the line of progress on a terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness.h"
#include "tests/xlt_runs.h"

using e2e::RunOptions;
using e2e::RunResult;
using e2e::RunXlt;
using e2e::Sandbox;
using e2e::TreeSnapshot;

namespace {

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// What the peer tool, or a pipeline of them, makes of the input; a peer that is not
// installed fails the test, since nothing would then hold xlt to what it should do.
std::string Peer(const std::string& command, const std::string& input) {
  for (size_t start = 0; start < command.size();) {
    const size_t end = std::min(command.find('|', start), command.size());
    const size_t first = command.find_first_not_of(' ', start);
    const std::string tool = command.substr(first, command.find(' ', first) - first);
    if (!e2e::HostHas(tool)) {
      ADD_FAILURE() << tool << " is not installed, and xlt cannot be held against it ("
                    << (tool == "unix2dos" || tool == "dos2unix" ? "apt-get install dos2unix, as .ci/run does"
                                                                 : "it is part of every Debian system")
                    << ")";
      return "<" + tool + " missing>";
    }
    start = end + 1;
  }
  return e2e::RunHostCommand(command + " 2>/dev/null", input).out;
}

// A text of pieces drawn from the pool, of at least the size given.
std::string Draw(const std::vector<std::string>& pool, unsigned seed, size_t size) {
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) text += pool[random() % pool.size()];
  return text;
}

std::vector<std::string> EveryByte() {
  std::vector<std::string> bytes;
  for (int b = 0; b < 256; ++b) bytes.emplace_back(1, static_cast<char>(b));
  return bytes;
}

// Characters that CP437 and Latin-1 have (é, ü, £), that only CP437 has (░, α), that
// neither has (€, ő, 中, an emoji), and bytes that are no UTF-8, among line ends and Ctrl-Z.
const std::vector<std::string> kUtf8Pieces = {
    "plain", " ", "\t", "\n", "\r\n", "\x1a", "\xc3\xa9", "\xc3\xbc", "\xc2\xa3", "\xe2\x96\x91",
    "\xce\xb1", "\xe2\x82\xac", "\xc5\x91", "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\xff", "\xe2\x82"};

// A translation of xlt and the peer that does the same work. `table`, where there is one,
// is written as t.xlt: once with rows that end at LF, once with CR LF.
struct PeerCase {
  const char* what;
  std::vector<std::string> translation;
  std::string peer;
  std::vector<std::string> pool;
  std::string table;
};

const std::vector<PeerCase>& PeerCases() {
  static const std::vector<PeerCase> cases = {
      {"CP437 to UTF-8", {"-f", "CP437", "-t", "UTF-8"}, "iconv -f CP437 -t UTF-8", EveryByte(), ""},
      {"CP437 to UTF-16LE", {"-f", "CP437", "-t", "UTF-16LE"}, "iconv -f CP437 -t UTF-16LE", EveryByte(), ""},
      {"UTF-8 to CP437, dropping what it lacks", {"-c", "-f", "UTF-8", "-t", "CP437"},
       "iconv -c -f UTF-8 -t CP437", kUtf8Pieces, ""},
      // Characters of two and three bytes alone, so that the ends of the blocks cut them.
      {"UTF-8 to CP437", {"-f", "UTF-8", "-t", "CP437"}, "iconv -f UTF-8 -t CP437",
       {"\xc3\xa9", "\xc3\xbc", "\xc2\xa3", "\xe2\x96\x91", "\xce\xb1", "\xe2\x95\xac", "\n"}, ""},
      {"UTF-8 to Latin-1, dropping what it lacks", {"-f", "UTF-8", "-t", "LATIN1", "-c"},
       "iconv -c -f UTF-8 -t LATIN1", kUtf8Pieces, ""},
      {"Latin-1 to CP437, dropping what it lacks", {"-c", "-f", "LATIN1", "-t", "CP437"},
       "iconv -c -f LATIN1 -t CP437", EveryByte(), ""},
      // The header names trpipe: a translation over the stream. A CR alone, a CR CR LF
      // and a last CR stay as dos2unix leaves them; -f for the NUL and Ctrl-Z.
      {"CR LF to LF by crlf2lf", {"-T", "crlf2lf"}, "dos2unix -f",
       {"text", " ", "\r\n", "\r", "\n", "\x1a", std::string(1, '\0')}, ""},
      // The header names trbyte first: each byte to its string. unix2dos leaves a CR LF
      // as it is, so no CR stands before an LF here.
      {"LF to CR LF by lf2crlf", {"-T", "lf2crlf"}, "unix2dos -f",
       {"text", " ", "\n", "\rx", "\x1a", std::string(1, '\0'), "\t"}, ""},
      // tab8 gives a tab eight blanks wherever it stands; expand agrees where every tab
      // stands at a tab stop.
      {"tabs to blanks by tab8", {"-T", "tab8"}, "expand", {"\t", "12345678", "\x1a" "bcdefgh", "\n"}, ""},
      {"tabs to blanks by tab8, line by line", {"--lines", "-T", "tab8"}, "expand",
       {"\t", "12345678", "\n"}, ""},
      // Every occurrence leftmost first, without overlap: the aab of aaab is found.
      // Dense, so that occurrences stand across the ends of the blocks.
      {"aab to X over the stream", {"--stream", "-T", "t.xlt"}, "sed 's/aab/X/g'",
       {"a", "aa", "b", "ab", "aab", "a", "aa", "b", "ab", "aab", "\n", "\r\n", "\x1a"}, "97 97 98\n88\n"},
      {"aab to X on each line", {"--lines", "-T", "t.xlt"}, "sed 's/aab/X/g'",
       {"a", "aa", "b", "ab", "aab", "a", "aa", "b", "ab", "aab", "\n", "\r\n", "\x1a"}, "97 97 98\n88\n"},
      // a to b, then b to cc: in turn over each line or the stream, so that an a ends as
      // cc; at once for each byte, so that it ends as b.
      {"two translations in turn over each line", {"--lines", "-T", "t.xlt"},
       "sed -e 's/a/b/g' -e 's/b/cc/g'", {"a", "b", "ab", "x", "\n", "\r\n"}, "97\n98\n98\n99 99\n"},
      {"two translations in turn over the stream", {"--stream", "-T", "t.xlt"},
       "sed -e 's/a/b/g' -e 's/b/cc/g'", {"a", "b", "ab", "x", "\n", "\r\n"}, "97\n98\n98\n99 99\n"},
      {"two translations at once for each byte", {"--bytes", "-T", "t.xlt"},
       "sed -e 's/b/cc/g' -e 's/a/b/g'", {"a", "b", "ab", "x", "\n", "\r\n"}, "97\n98\n98\n99 99\n"},
      // A from-string across a line end: found in the stream (sed -z reads the text
      // whole, as it holds no NUL), never on a line, whose end is not matched.
      {"b LF c to X over the stream", {"--stream", "-T", "t.xlt"}, "sed -z 's/b\\nc/X/g'",
       {"b", "c", "\n", "a"}, "98 10 99\n88\n"},
      {"b LF c to X on lines, never matched", {"--lines", "-T", "t.xlt"}, "cat",
       {"b", "c", "\n", "a", "\r\n"}, "98 10 99\n88\n"},
      // Translations in the order of the command line, each in its own mode: tab8 and
      // lf2crlf by byte, the conversion between them.
      {"tables and a conversion in turn", {"-T", "tab8", "-f", "CP437", "-t", "UTF-8", "-T", "lf2crlf"},
       "expand | iconv -f CP437 -t UTF-8 | unix2dos -f",
       {"\t", "12345678", "\x82\x83\x84\x85\xb0\xb1\xb2\xdb", "\n"}, ""},
      {"CR LF to LF, then aab to X", {"-T", "crlf2lf", "-T", "t.xlt", "--stream"}, "dos2unix -f | sed 's/aab/X/g'",
       {"a", "aa", "b", "\r\n", "\n", "\r"}, "97 97 98\n88\n"},
  };
  return cases;
}

// The rows of a table with CR LF ends instead of LF.
std::string WithCrLf(const std::string& table) {
  std::string rows;
  for (char c : table) rows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return rows;
}

// How the inputs and the output of a run are named.
enum class Way { kStandardInput, kFilesAndStandardInput, kOutputFile, kInPlace, kInPlaceWithBackup };

}  // namespace

// Each translation gives what its peer gives, whatever names its inputs and output: one
// stream on standard input; several files and "-" among them, each its own stream; one
// output file for all; each file rewritten in place, with and without a backup. Nothing
// else in the directory changes, and nothing is said. The texts are of several blocks of
// reading, so that pieces stand across the ends of the blocks.
TEST(XltAgainstPeers, EachTranslationGivesWhatItsPeerGives) {
  for (const PeerCase& c : PeerCases()) {
    const std::string a = Draw(c.pool, 1, 300 << 10), b = Draw(c.pool, 2, 2000), in = Draw(c.pool, 3, 200 << 10);
    const std::string peerA = Peer(c.peer, a), peerB = Peer(c.peer, b), peerIn = Peer(c.peer, in);
    std::vector<std::string> tables = {c.table};
    if (!c.table.empty()) tables.push_back(WithCrLf(c.table));
    for (const std::string& table : tables) {
      for (Way way : {Way::kStandardInput, Way::kFilesAndStandardInput, Way::kOutputFile, Way::kInPlace,
                      Way::kInPlaceWithBackup}) {
        SCOPED_TRACE(std::string(c.what) + ", way " + std::to_string(static_cast<int>(way)) +
                     (table.find('\r') != std::string::npos ? ", CR LF table" : ""));
        Sandbox box;
        if (!table.empty()) box.Write("t.xlt", table);
        box.Write("a.txt", a);
        box.Write("b.txt", b, 0640);
        std::map<std::string, std::string> expected = TreeSnapshot(box.path());
        RunOptions options;
        std::string out;
        switch (way) {
          case Way::kStandardInput:
            options.args = c.translation;
            options.input = in;
            out = peerIn;
            break;
          case Way::kFilesAndStandardInput:
            options.args = Joined(c.translation, {"a.txt", "-", "b.txt"});
            options.input = in;
            out = peerA + peerIn + peerB;
            break;
          case Way::kOutputFile:
            options.args = Joined(c.translation, {"-o", "out.txt", "a.txt", "b.txt"});
            expected["out.txt"] = "0644 " + peerA + peerB;
            break;
          case Way::kInPlace:
            options.args = Joined(c.translation, {"-i", "a.txt", "b.txt"});
            expected["a.txt"] = "0644 " + peerA;
            expected["b.txt"] = "0640 " + peerB;
            break;
          case Way::kInPlaceWithBackup:
            options.args = Joined(c.translation, {"a.txt", "--in-place=.bak"});
            expected["a.txt"] = "0644 " + peerA;
            expected["a.txt.bak"] = "0644 " + a;
            break;
        }
        const RunResult r = RunXlt(box, options);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out == out) << e2e::FirstDifference(r.out, out);
        EXPECT_TRUE(TreeSnapshot(box.path()) == expected)
            << e2e::SnapshotDifference(expected, TreeSnapshot(box.path()));
      }
    }
  }
}

// Into UTF-16 and UTF-32 the byte order mark comes once, at the start, as iconv writes it.
TEST(XltAgainstPeers, IntoUtf16AndUtf32TheByteOrderMarkComesOnce) {
  const std::string text = Draw(EveryByte(), 5, 1000);
  for (const std::string to : {"UTF-16", "UTF-32"}) {
    Sandbox box;
    const RunResult r = RunXlt(box, {"-f", "CP437", "-t", to}, text);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string expected = Peer("iconv -f CP437 -t " + to, text);
    EXPECT_TRUE(r.out == expected) << to << ": " << e2e::FirstDifference(r.out, expected);
  }
}

// A line has no length limit: lines of 256 bytes and more, of a few megabytes, and one of
// 100 MB, by the line engine, give what expand gives.
TEST(XltAgainstPeers, LongLinesOnTheLineEngine) {
  // Every tab at a tab stop, so that expand gives it eight blanks too.
  const auto line = [](size_t size) {
    std::string text;
    while (text.size() < size) text += text.size() % 120 == 112 ? "\t" : "abcdefgh";
    return text;
  };
  const std::string text = line(248) + "\n" + line(256) + "\r\n" + line(300) + "\n" + line(3 << 20) +
                           "\n\t\n" + line(5 << 20);
  Sandbox box;
  RunResult r = RunXlt(box, {"--lines", "-T", "tab8"}, text);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out == Peer("expand", text)) << e2e::FirstDifference(r.out, Peer("expand", text));

  box.Write("long.txt", line(100 << 20));
  r = RunXlt(box, {"--lines", "-T", "tab8", "-o", "long.out", "long.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string expanded = Peer("expand", box.Read("long.txt"));
  const std::string got = box.Read("long.out");
  EXPECT_TRUE(got == expanded) << e2e::FirstDifference(got, expanded);
}

namespace {

// A text of pieces that a conversion maps, and of characters it cannot map.
struct Piece {
  std::string bytes;
  bool unmappable;
};

// What the conversion makes of the text with `-c`, `--unmappable=63` and
// `--unmappable=keep`: what iconv makes of the pieces it maps, and for the others
// nothing, "?" or their own bytes.
std::string Converted(const std::string& iconv, const std::vector<Piece>& text, const std::string& policy) {
  std::string out;
  for (const Piece& piece : text) {
    if (!piece.unmappable) {
      out += Peer(iconv, piece.bytes);
    } else if (policy == "--unmappable=63") {
      out += "?";
    } else if (policy == "--unmappable=keep") {
      out += piece.bytes;
    }
  }
  return out;
}

std::string Bytes(const std::vector<Piece>& text) {
  std::string bytes;
  for (const Piece& piece : text) bytes += piece.bytes;
  return bytes;
}

}  // namespace

// A character that the target lacks is an error that names the file, line and column
// (in bytes) and the character, and fails that file alone, which is not rewritten; -c
// drops it, --unmappable=CODE puts the code, --unmappable=keep its own bytes. The place
// is counted across the blocks the input is read in.
TEST(XltUnmappable, EachPolicyAndThePlaceOfTheError) {
  const std::string far(300 * 1024, 'x');
  struct Case {
    std::vector<std::string> conversion;
    std::string iconv;
    std::vector<Piece> text;
    std::string error;  // after "xlt: u.txt:"
    std::string good;   // a text the conversion maps whole
  } cases[] = {
      {{"-f", "UTF-8", "-t", "CP437"},
       "iconv -f UTF-8 -t CP437",
       {{"plain\r\ncaf\xc3\xa9 ", false}, {"\xe2\x82\xac", true}, {"uro\n\xe2\x96\x91", false},
        {"\xc5\x91", true}, {"\x1a\n", false}},
       "2:7: cannot convert U+20AC to CP437", "caf\xc3\xa9\n"},
      {{"-f", "UTF-8", "-t", "LATIN1"},
       "iconv -f UTF-8 -t LATIN1",
       {{far + "\n" + far + "\n\xc3\xa9t\xc3\xa9 ", false}, {"\xf0\x9f\x98\x80", true}, {"!", false}},
       "3:7: cannot convert U+1F600 to LATIN1", "caf\xc3\xa9\n"},
      {{"-f", "UTF-8", "-t", "LATIN1"},
       "iconv -f UTF-8 -t LATIN1",
       {{"ok\n" + far + "\xc3\xa9", false}, {"\xff", true}, {"\n", false}},
       "2:" + std::to_string(far.size() + 3) + ": the byte 0xFF is no UTF-8", "caf\xc3\xa9\n"},
      {{"-f", "LATIN1", "-t", "CP437"},
       "iconv -f LATIN1 -t CP437",
       {{"one\n" + far + "\ntwo \xe9", false}, {"\xae", true}, {" three\n", false}, {"\xbe", true}},
       "3:6: cannot convert the byte 0xAE from LATIN1 to CP437", "caf\xe9\n"},
  };
  for (const Case& c : cases) {
    const std::string bytes = Bytes(c.text);
    for (const std::string policy : {"", "-c", "--unmappable=63", "--unmappable=keep"}) {
      SCOPED_TRACE(testing::PrintToString(c.conversion) + " " + policy);
      Sandbox box;
      box.Write("u.txt", bytes);
      box.Write("good.txt", c.good);
      std::vector<std::string> args = c.conversion;
      if (!policy.empty()) args.push_back(policy);
      std::map<std::string, std::string> expected = TreeSnapshot(box.path());
      expected["good.txt"] = "0644 " + Peer(c.iconv, c.good);
      RunResult r = RunXlt(box, Joined(args, {"-i", "u.txt", "good.txt"}));
      if (policy.empty()) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "xlt: u.txt:" + c.error + "\n");
        EXPECT_TRUE(TreeSnapshot(box.path()) == expected);  // u.txt as it was, good.txt done
      } else {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        expected["u.txt"] = "0644 " + Converted(c.iconv, c.text, policy);
        EXPECT_TRUE(TreeSnapshot(box.path()) == expected)
            << e2e::SnapshotDifference(expected, TreeSnapshot(box.path()));
      }
      // On standard input the message names it.
      r = RunXlt(box, args, bytes);
      if (policy.empty()) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "xlt: standard input:" + c.error + "\n");
      } else {
        EXPECT_TRUE(r.out == Converted(c.iconv, c.text, policy))
            << e2e::FirstDifference(r.out, Converted(c.iconv, c.text, policy));
      }
    }
  }
}

// A file that cannot be read is named with the host's reason and fails alone: the
// others are still done, into the one output or each in place, and the status is 1.
TEST(XltMessages, AFileThatFailsIsNamedAndTheOthersAreStillDone) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "to standard output");
    Sandbox box;
    box.Write("a.txt", "a\tb\n");
    box.Write("b.txt", "\tc\n");
    box.MakeDirectory("sub");
    std::map<std::string, std::string> expected = TreeSnapshot(box.path());
    std::vector<std::string> args = {"-T", "tab8", "a.txt", "missing.txt", "sub", "b.txt", "A.TXT"};
    if (inPlace) args.push_back("-i");
    RunResult r = RunXlt(box, args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "xlt: missing.txt: No such file or directory\nxlt: sub: Is a directory\n"
              "xlt: A.TXT: No such file or directory\n");
    if (inPlace) {
      expected["a.txt"] = "0644 a        b\n";
      expected["b.txt"] = "0644         c\n";
    } else {
      EXPECT_EQ(r.out, "a        b\n        c\n");
    }
    EXPECT_TRUE(TreeSnapshot(box.path()) == expected);
  }
  // Standard input is named so, whatever fails on it.
  Sandbox box;
  box.Write("a.txt", "a\tb\n");
  RunOptions options;
  options.args = {"-T", "tab8", "-", "a.txt"};
  options.inputFile = box.path();
  RunResult r = RunXlt(box, options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "xlt: standard input: Is a directory\n");
  EXPECT_EQ(r.out, "a        b\n");
}

// Names are host paths as given: a backslash, a leading dash after "--", /dev/stdin and a
// FIFO are names like any other.
TEST(XltMessages, NamesAreHostPathsAsGiven) {
  Sandbox box;
  box.Write("a\\b.txt", "1\t\n");
  box.Write("-x", "2\t\n");
  ASSERT_EQ(mkfifo(box.HostPath("fifo").c_str(), 0600), 0);
  std::thread writer([&] { box.Write("fifo", "3\t\n"); });
  RunResult r = RunXlt(box, {"-T", "tab8", "--", "a\\b.txt", "-x", "/dev/stdin", "fifo"}, "4\t\n");
  writer.join();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "1        \n2        \n4        \n3        \n");
}

// Nothing is said when all went well; -v says one line for each file.
TEST(XltMessages, VerboseSaysOneLineForEachFile) {
  Sandbox box;
  box.Write("a.txt", "a\tb\nc\n");
  RunResult r = RunXlt(box, {"-T", "tab8", "-v", "a.txt", "-"}, "\t");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            "xlt: a.txt: 6 bytes in, 13 bytes out, 2 lines\n"
            "xlt: standard input: 1 bytes in, 8 bytes out, 0 lines\n");
}

namespace {

// The run is refused before it reads or writes a file: status 2, the message, no output,
// the directory as it was.
void ExpectRefused(const Sandbox& box, const std::vector<std::string>& args, const std::string& err) {
  const std::map<std::string, std::string> before = TreeSnapshot(box.path());
  const RunResult r = RunXlt(box, args, "stdin\t\n");
  EXPECT_EQ(r.exitCode, 2) << testing::PrintToString(args);
  EXPECT_EQ(r.err, err) << testing::PrintToString(args);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(TreeSnapshot(box.path()) == before) << e2e::SnapshotDifference(before, TreeSnapshot(box.path()));
}

}  // namespace

// A table that cannot be used stops the run with status 2 before any file is touched:
// the message gives the table's name, the row's number, the row and a caret under the
// bad value, for rows that end at LF or CR LF.
TEST(XltMessages, ATableErrorNamesTheRowAndShowsIt) {
  struct Case {
    std::string table;
    std::string message;
  } cases[] = {
      {"! a comment\n97\n98 9x 99\n", "bad.xlt:3: '9x' is not a number\n  98 9x 99\n      ^\n"},
      {"! a comment\r\n97\r\n98 9x 99\r\n", "bad.xlt:3: '9x' is not a number\n  98 9x 99\n      ^\n"},
      // A tab stays a tab under the row, so that the caret stands under the value.
      {"97\n98,\t300\n", "bad.xlt:2: 300 is out of range (-1 to 255 on a to-row)\n  98,\t300\n     \t^\n"},
      {"97 256\r\n98\r\n", "bad.xlt:1: 256 is out of range (0 to 255 on a from-row)\n  97 256\n     ^\n"},
      {"97\n98\n99\n", "bad.xlt:3: a from-row without its to-row\n  99\n"},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.Write("bad.xlt", c.table);
    box.Write("a.txt", "abc\n");
    ExpectRefused(box, {"-T", "bad.xlt", "a.txt"}, "xlt: " + c.message);
    ExpectRefused(box, {"-T", "tab8", "-T", "bad.xlt", "-i", "a.txt"}, "xlt: " + c.message);
  }
}

// A bare table name is a file of the current directory, else NAME or NAME.xlt in the
// directories of XLT_TABLES in their order; a name found nowhere is a table error.
TEST(XltMessages, WhereATableIsFound) {
  Sandbox box;
  box.Write("first/swap.xlt", "97\n98\n");
  box.Write("second/swap.xlt", "97\n99\n");
  box.Write("second/only", "97\n100\n");
  RunOptions options;
  options.args = {"-T", "swap", "-T", "only", "--bytes"};
  options.input = "a";
  options.environment["XLT_TABLES"] = box.HostPath("first") + ":" + box.HostPath("second");
  RunResult r = box.Run("xlt", options);
  EXPECT_EQ(r.out, "b") << r.err;  // first's swap; second's only then finds no a
  box.Write("swap", "97\n101\n");
  r = box.Run("xlt", options);
  EXPECT_EQ(r.out, "e") << r.err;
  options.args = {"-T", "nosuch"};
  r = box.Run("xlt", options);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "xlt: nosuch: no such table (xlt -l lists the installed ones)\n");
}

// A command line that xlt cannot take, or character sets it cannot convert between, end
// it with status 2 and a reason, before any file is read or written.
TEST(XltMessages, UsageErrorsEndTheRunWithStatus2) {
  const std::string hint = "Try 'xlt --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"a.txt"}, "xlt: no translation: give -T TABLE, or -f FROM and -t TO\n" + hint},
      {{"-T", "tab8", "-x", "a.txt"}, "xlt: invalid option -- 'x'\n" + hint},
      {{"-T", "tab8", "--in-plac", "--bogus", "a.txt"}, "xlt: unrecognized option '--bogus'\n" + hint},
      {{"-f", "CP437", "a.txt"}, "xlt: -f needs -t TO\n" + hint},
      {{"-T", "tab8", "-i"}, "xlt: -i needs the FILEs to rewrite\n" + hint},
      {{"-T", "tab8", "-i", "a.txt", "-"}, "xlt: -i cannot rewrite standard input\n" + hint},
      {{"-T", "tab8", "-i", "-o", "b.txt", "a.txt"}, "xlt: -i and -o cannot be used together\n" + hint},
      {{"-f", "NOSUCH", "-t", "UTF-8", "-i", "a.txt"},
       "xlt: iconv does not know the character set NOSUCH (iconv -l lists those it knows)\n"},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.Write("a.txt", "a\tb\n");
    ExpectRefused(box, c.args, c.err);
  }
}

// An output that is one of the inputs, by any name, is refused as cat refuses it, and the
// input is never emptied: -o naming it or a link to it, standard output appended to it.
TEST(XltMessages, AnOutputThatIsAnInputIsRefused) {
  Sandbox box;
  box.Write("a.txt", "a\tb\n");
  box.Write("b.txt", "\tc\n");
  ASSERT_EQ(symlink("a.txt", box.HostPath("link").c_str()), 0);
  const std::map<std::string, std::string> before = TreeSnapshot(box.path());
  for (const std::string output : {"a.txt", "link"}) {
    RunResult r = RunXlt(box, {"-T", "tab8", "-o", output, "b.txt", "a.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "xlt: a.txt: input file is output file\n");
    EXPECT_TRUE(TreeSnapshot(box.path()) == before) << output;
  }
  // xlt -T tab8 b.txt a.txt >> a.txt: b.txt is done, a.txt refused.
  RunOptions options;
  options.args = {"-T", "tab8", "b.txt", "a.txt"};
  options.outputFile = box.HostPath("a.txt");
  options.appendOutput = true;
  RunResult r = RunXlt(box, options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "xlt: a.txt: input file is output file\n");
  EXPECT_EQ(box.Read("a.txt"), "a\tb\n        c\n");
  // xlt -T tab8 < b.txt >> b.txt
  options.args = {"-T", "tab8"};
  options.inputFile = box.HostPath("b.txt");
  options.outputFile = box.HostPath("b.txt");
  r = RunXlt(box, options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "xlt: standard input: input file is output file\n");
  EXPECT_EQ(box.Read("b.txt"), "\tc\n");
}

// A full output is reported, and the status is 1.
TEST(XltMessages, AFullOutputIsReported) {
  Sandbox box;
  box.Write("a.txt", std::string(1 << 20, '\t'));
  RunOptions options;
  options.args = {"-T", "tab8", "a.txt"};
  options.outputFile = "/dev/full";
  RunResult r = RunXlt(box, options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "xlt: standard output: No space left on device\n");
  r = RunXlt(box, {"-T", "tab8", "-o", "/dev/full", "a.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "xlt: /dev/full: No space left on device\n");
}

namespace {

// A FIFO that gives a megabyte, nothing for 1.2 seconds, then two more megabytes: an
// input slow enough for the line of progress.
class SlowFifo {
 public:
  SlowFifo(const Sandbox& box, const std::string& name) {
    if (mkfifo(box.HostPath(name).c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    writer_ = std::thread([path = box.HostPath(name)] {
      std::ofstream out(path, std::ios::binary);
      const std::string megabyte(1 << 20, '\t');
      out << megabyte << std::flush;
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      out << megabyte << std::flush;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      out << megabyte;
    });
  }
  ~SlowFifo() { writer_.join(); }

 private:
  std::thread writer_;
};

// One line of progress that rewrites itself, however often, and is cleared at the end.
bool IsProgress(const std::string& shown, const std::string& line) {
  return std::regex_match(shown, std::regex("(\r" + line + "\x1b\\[K)+\r\x1b\\[K"));
}

}  // namespace

// On a terminal a run that has taken over a second shows one line of progress that
// rewrites itself (the file, the share done, the speed, the time left; the megabytes
// done where the size is unknown) and is gone at the end.
TEST(XltProgress, ARunOverASecondShowsOneLineOnTheTerminal) {
  {
    Sandbox box;
    SlowFifo fifo(box, "fifo");
    RunOptions options;
    options.args = {"-T", "tab8", "-o", "out.txt", "fifo"};
    options.terminalError = true;
    RunResult r = RunXlt(box, options);
    EXPECT_EQ(r.exitCode, 0) << r.terminal;
    EXPECT_TRUE(IsProgress(r.terminal, "xlt: fifo: [0-9]+\\.[0-9] MB  [0-9]+\\.[0-9] MB/s"))
        << testing::PrintToString(r.terminal);
  }
  {
    // A regular file, its run stopped for a while once its output has begun.
    Sandbox box;
    box.Write("big.txt", std::string(64 << 20, '\t'));
    RunOptions options;
    options.args = {"-T", "tab8", "-o", "out.txt", "big.txt"};
    options.terminalError = true;
    bool stopped = false;
    options.whileRunning = [&](pid_t pid) {
      if (!e2e::WaitUntil([&] { return e2e::HostFileSize(box.HostPath("out.txt")) > 0 || kill(pid, 0) != 0; })) {
        return;
      }
      stopped = kill(pid, SIGSTOP) == 0 && e2e::HostFileSize(box.HostPath("out.txt")) < (512 << 20);
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      kill(pid, SIGCONT);
    };
    RunResult r = RunXlt(box, options);
    ASSERT_TRUE(stopped) << "the run ended before it could be stopped";
    EXPECT_EQ(r.exitCode, 0) << r.terminal;
    EXPECT_TRUE(IsProgress(r.terminal, "xlt: big.txt: +[0-9]+%  [0-9]+\\.[0-9] MB/s  [0-9]+:[0-9]{2} left"))
        << testing::PrintToString(r.terminal);
  }
}

// The line fits the terminal however long the file's name, so that each rewrite stays on
// its one line rather than wrap onto another.
TEST(XltProgress, TheLineFitsTheTerminal) {
  const std::string name = std::string(150, 'n') + ".txt";
  for (const unsigned short columns : {80, 40}) {
    Sandbox box;
    SlowFifo fifo(box, name);
    RunOptions options;
    options.args = {"-T", "tab8", "-o", "out.txt", name};
    options.terminalError = true;
    options.terminalColumns = columns;
    const RunResult r = RunXlt(box, options);
    EXPECT_EQ(r.exitCode, 0) << r.terminal;
    ASSERT_TRUE(IsProgress(r.terminal, "xlt: [^\r]*MB/s")) << testing::PrintToString(r.terminal);
    for (size_t at = 0; (at = r.terminal.find('\r', at)) != std::string::npos; ++at) {
      const size_t end = r.terminal.find("\x1b[K", at);
      EXPECT_LT(end - at - 1, columns) << testing::PrintToString(r.terminal.substr(at, end - at));
    }
  }
}

// --no-progress keeps the terminal quiet; without a terminal there is no progress unless
// --progress asks for it.
TEST(XltProgress, ShownOnlyWhereItIsWanted) {
  struct Case {
    std::vector<std::string> options;
    bool terminal;
    bool shown;
  } cases[] = {
      {{"--no-progress"}, true, false},
      {{}, false, false},
      {{"--progress"}, false, true},
  };
  for (const Case& c : cases) {
    Sandbox box;
    SlowFifo fifo(box, "fifo");
    RunOptions options;
    options.args = Joined(c.options, {"-T", "tab8", "-o", "out.txt", "fifo"});
    options.terminalError = c.terminal;
    RunResult r = RunXlt(box, options);
    EXPECT_EQ(r.exitCode, 0);
    const std::string shown = c.terminal ? r.terminal : r.err;
    if (c.shown) {
      EXPECT_TRUE(IsProgress(shown, "xlt: fifo: [^\r]*")) << testing::PrintToString(shown);
    } else {
      EXPECT_EQ(shown, "") << testing::PrintToString(c.options);
    }
  }
}
