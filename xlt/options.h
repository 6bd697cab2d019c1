// The command line of xlt, in the GNU way: short options that may be bundled (-cv) and
// take their value attached or as the next word (-T437utf8, -T 437utf8), long options
// with "=" or the next word (--table=t.xlt, --table t.xlt), "--" to end them, and "-"
// for standard input.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace xlt {

/// A command line that xlt cannot take; the message says why, for "xlt: ...".
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

/// How a translation applies to the text.
enum class Mode {
  kAsTheTableSays,  // the mode the table's header names, else lines
  kLines,           // every translation to each line in table order, as trline
  kBytes,           // each byte to its string, as trbyte
  kStream,          // each translation over the whole stream in turn, as a chain of trpipe
};

/// What becomes of a character that a conversion between character sets cannot map.
enum class Unmappable {
  kError,    // an error that names the place; the file fails
  kDrop,     // -c
  kReplace,  // --unmappable=CODE
  kKeep,     // --unmappable=keep: its bytes are copied
};

/// Whether a run that takes a while shows a line of progress on standard error.
enum class Progress { kWhenATerminal, kAlways, kNever };

/// One translation of the chain, in the order of the command line.
struct Step {
  /// A table (-T): its name as given. Empty for a conversion between character sets.
  std::string table;
  /// A conversion (-f and -t): the two character sets.
  std::string from;
  std::string to;
};

/// What the command line asks for.
struct Options {
  std::vector<Step> steps;
  Mode mode = Mode::kAsTheTableSays;
  Unmappable unmappable = Unmappable::kError;
  /// The code that stands for an unmappable character with kReplace.
  int replacement = 0;
  /// -i: each FILE rewritten in place, its old text kept under FILE + suffix when the
  /// suffix is not empty.
  bool inPlace = false;
  std::string suffix;
  /// -o: the one output of all inputs; empty for standard output.
  std::string output;
  /// -k: the output gets its input's modification time (in place and with -o).
  bool keepDate = false;
  /// -v: one line on standard error for every file done.
  bool verbose = false;
  Progress progress = Progress::kWhenATerminal;
  /// -l, --help, --version: say what is asked and do nothing else.
  bool list = false;
  bool help = false;
  bool version = false;
  /// The inputs as given; "-" is standard input. Empty: standard input.
  std::vector<std::string> files;
};

/// The options from the arguments after the program name; throws a UsageError for an
/// unknown or incomplete option or a combination that makes no sense.
Options ParseOptions(std::span<const std::string_view> args);

/// The text of --help.
std::string_view HelpText();

}  // namespace xlt
