// The command line of xltgen: what table to make and for which programs.
#pragma once

#include <bitset>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xltgen/failure.h"

namespace xltgen {

/// A program that will read the table.
enum class Program { kTrline, kTrbyte, kTrpipe };

/// What becomes of a character that the target set cannot represent.
enum class Unmappable { kRefuse, kDrop, kReplace };

/// Which table to make.
enum class Mode { kCharsets, kLfToCrlf, kCrlfToLf, kTabs, kHelp, kVersion };

/// A usage mistake: main adds a pointer to --help.
class UsageFailure : public Failure {
 public:
  using Failure::Failure;
};

struct Options {
  Mode mode = Mode::kCharsets;
  /// The target programs, each once, in the order trline, trbyte, trpipe; by default
  /// trline, and trpipe for the line-end tables.
  std::vector<Program> programs = {Program::kTrline};
  Unmappable unmappable = Unmappable::kRefuse;
  /// The code that stands for an unmappable character with kReplace.
  int replacement = 0;
  /// The bytes of FROM to translate (all when the --only text is empty).
  std::bitset<256> only;
  std::string onlyText;
  /// Blanks per tab for kTabs.
  int tabs = 8;
  std::string from;
  std::string to;
};

/// The options from the arguments after the program name; throws a UsageFailure.
Options ParseOptions(std::span<const std::string_view> args);

/// "trline", "trbyte" or "trpipe".
std::string_view ProgramName(Program program);

/// The names joined for a sentence: "trline", "trline and trbyte", "a, b and c".
std::string ProgramList(const std::vector<Program>& programs);

/// The command line that makes the same table again, every choice spelled out.
std::string CanonicalCommandLine(const Options& options);

/// A byte list such as "0x82,132,$91-$94" as a set; throws a UsageFailure.
std::bitset<256> ParseByteList(std::string_view text);

/// A code such as "63", "0x3f" or "$3F", from 0 to 255; throws a UsageFailure.
int ParseCode(std::string_view text, std::string_view what);

/// The text of --help.
std::string_view HelpText();

}  // namespace xltgen
