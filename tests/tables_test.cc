// The bundled tables: each one is what xltgen makes by the command line in its header,
// and each converts as iconv, unix2dos or dos2unix does, in every program it names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "fuzz/models.h"
#include "tests/harness.h"

using e2e::Sandbox;

namespace {

const std::string kTables = XLT_SOURCE_DIR "/tables/";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> TableNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kTables)) {
    if (entry.path().extension() == ".xlt") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The words of the "! Made by: " row.
std::vector<std::string> MadeBy(const std::string& table) {
  const std::string mark = "! Made by: ";
  size_t at = table.find(mark);
  if (at == std::string::npos) return {};
  std::istringstream row(table.substr(at + mark.size(), table.find('\r', at) - at - mark.size()));
  std::vector<std::string> words;
  for (std::string word; row >> word;) words.push_back(word);
  return words;
}

// The programs that the first header row names.
bool Names(const std::string& table, const std::string& program) {
  return table.substr(0, table.find('\r')).find(program) != std::string::npos;
}

bool HaveTrpipe() { return std::filesystem::exists(e2e::ProgramPath("trpipe")); }

// A host tool's output for the input, run in the C locale.
std::string Host(const std::string& command, const std::string& input, bool mayFail = false) {
  const e2e::HostRun run = e2e::RunHostCommand(command, input);
  if (!mayFail) {
    EXPECT_EQ(run.status, 0) << command;
  }
  return run.out;
}

// The bundled table converts the input in the program (trline and trbyte write the
// file out.txt, trpipe its standard output).
std::string Convert(const std::string& program, const std::string& table,
                    const std::string& input) {
  Sandbox box;
  box.Write(table, ReadFile(kTables + table));
  if (program == "trpipe") return box.Run("trpipe", {table}, input).out;
  box.Write("in.txt", input);
  e2e::RunResult r = box.Run(program, {"in.txt", "out.txt", table});
  EXPECT_NE(r.out.find("FILE " + box.DosPrefix() + "out.txt READY"), std::string::npos)
      << program << " " << table << ":\n" << r.out;
  return box.Read("out.txt");
}

// What iconv makes of each byte on its own, "?" where it has no character for it.
std::map<int, std::string> IconvByByte(const std::string& from, const std::string& to) {
  std::string lines;
  std::vector<int> bytes;
  for (int b = 0; b < 256; ++b) {
    if (b == '\n') continue;
    bytes.push_back(b);
    lines += std::string(1, static_cast<char>(b)) + "\n";
  }
  std::istringstream out(Host("iconv -c -f " + from + " -t " + to, lines, /*mayFail=*/true));
  std::map<int, std::string> byByte = {{'\n', "\n"}};
  std::string piece;
  for (int b : bytes) {
    std::getline(out, piece);
    byByte[b] = piece.empty() ? "?" : piece;
  }
  return byByte;
}

// Every printable CP437 character in UTF-8, sixteen to a CR LF line.
std::string Cp437Lines() {
  std::string lines;
  for (int b = 32; b < 256; ++b) {
    lines += static_cast<char>(b);
    if (b % 16 == 15) lines += "\r\n";
  }
  return Host("iconv -f CP437 -t UTF-8", lines);
}

const std::string kUnixText = "one\ntwo\n\n\xc3\xa4 three\n";
const std::string kDosText = "one\r\ntwo\r\n\r\n\xc3\xa4 three\r\n";

}  // namespace

TEST(BundledTables, AreWhatXltgenMakesByTheirHeaders) {
  EXPECT_EQ(TableNames(),
            (std::vector<std::string>{"1252asc.xlt", "437lat1.xlt", "437utf8.xlt", "850lat1.xlt",
                                      "crlf2lf.xlt", "lat1437.xlt", "lat1850.xlt", "lf2crlf.xlt",
                                      "tab8.xlt", "utf8437.xlt"}));
  for (const std::string& name : TableNames()) {
    const std::string table = ReadFile(kTables + name);
    std::vector<std::string> command = MadeBy(table);
    ASSERT_FALSE(command.empty()) << name;
    ASSERT_EQ(command[0], "xltgen") << name;
    command.erase(command.begin());
    Sandbox box;
    e2e::RunResult r = box.Run("xltgen", command);
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, table) << name << " differs from what its command line makes now";
    if (Names(table, "trpipe")) {
      EXPECT_EQ(models::ReadSingleTranslation(table, name).messages, "") << name;
    }
  }
}

TEST(BundledTables, CodePagesConvertAsIconvWithQuestionMarksForTheRest) {
  struct Case {
    std::string table, from, to;
  } cases[] = {
      {"437lat1.xlt", "CP437", "ISO-8859-1"},
      {"lat1437.xlt", "ISO-8859-1", "CP437"},
      {"850lat1.xlt", "CP850", "ISO-8859-1"},
      {"lat1850.xlt", "ISO-8859-1", "CP850"},
  };
  for (const Case& c : cases) {
    std::map<int, std::string> expected = IconvByByte(c.from, c.to);
    std::string bytes, bytesOut, lines, linesOut;
    for (int b = 0; b < 256; ++b) {
      bytes += static_cast<char>(b);
      bytesOut += expected[b];
      if (b >= 32) {
        lines += std::string(1, static_cast<char>(b)) + "\r\n";
        linesOut += expected[b] + "\r\n";
      }
    }
    EXPECT_EQ(Convert("trbyte", c.table, bytes), bytesOut) << c.table;
    EXPECT_EQ(Convert("trline", c.table, lines), linesOut) << c.table;
  }
}

TEST(BundledTables, Cp437AndUtf8ConvertAsIconv) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  EXPECT_EQ(Convert("trbyte", "437utf8.xlt", bytes), Host("iconv -f CP437 -t UTF-8", bytes));

  // Short CR LF lines for trline, and neighbours whose CP437 codes, put side by side,
  // spell another UTF-8 character (╬ and ▒ give the bytes of α, ├ and ñ those of ä).
  const std::string text = Cp437Lines() +
                           "\xe2\x95\xac\xe2\x96\x92 \xe2\x94\x9c\xc3\xb1 \xc3\xa4\xe2\x94\x9c\r\nplain ASCII\r\n";
  EXPECT_EQ(Convert("trline", "utf8437.xlt", text), Host("iconv -f UTF-8 -t CP437", text));
}

TEST(BundledTables, Windows1252QuotesAndDashesBecomeAsciiAsIconvTransliterates) {
  const std::string text =
      "\x93Quoted\x94 and \x91single\x92 \x96 a dash \x97 more\x85\r\n"
      "\x84low\x93 \x82x\x91 \x8b" "angle\x9b it\x92s\r\n";
  const std::string expected = Host("iconv -f WINDOWS-1252 -t ASCII//TRANSLIT", text);
  for (const char* program : {"trline", "trbyte"}) {
    EXPECT_EQ(Convert(program, "1252asc.xlt", text), expected) << program;
  }
}

TEST(BundledTables, TabsAndLineEndsInTrlineAndTrbyte) {
  const std::string tabs = "a\tb\t\tc\r\n\tindented\r\n";
  const std::string blanks = "a        b                c\r\n        indented\r\n";
  for (const char* program : {"trline", "trbyte"}) {
    EXPECT_EQ(Convert(program, "tab8.xlt", tabs), blanks) << program;
  }
  EXPECT_EQ(Convert("trbyte", "lf2crlf.xlt", kUnixText), Host("unix2dos", kUnixText));
}

TEST(BundledTables, TrpipeConvertsAsUnix2dosAndDos2unix) {
  if (!HaveTrpipe()) GTEST_SKIP() << "trpipe is not built";
  EXPECT_EQ(Convert("trpipe", "lf2crlf.xlt", kUnixText), Host("unix2dos", kUnixText));
  EXPECT_EQ(Convert("trpipe", "crlf2lf.xlt", kDosText), Host("dos2unix", kDosText));
  EXPECT_EQ(Convert("trpipe", "tab8.xlt", "a\tb\n"), "a        b\n");
}
