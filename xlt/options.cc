/*
 * Turns the words of the command line into an Options, or throws a UsageError at the first word or
 * combination it refuses. ParseOptions splits the words into files, long options and bundled short
 * ones; long options are looked up in kLongOptions, and those with a short twin join the short
 * ones in Parser::TakeShort. The Parser writes straight into the Options and keeps for itself only
 * what spans several options, such as a conversion still short of its -f or -t. Checks that need
 * the whole line wait for Finish, which runs after the last word.
 */
#include "xlt/options.h"

#include <optional>

#include "xltgen/number.h"

namespace xlt {
namespace {

constexpr std::string_view kHelp =
    "Usage: xlt [OPTION]... [FILE]...\n"
    "Translate each FILE, or standard input, by translation tables or from one\n"
    "character set to another, and write the result to standard output.\n"
    "\n"
    "Translations (one or more; they apply in the order given):\n"
    "  -T, --table=TABLE       a table in the .xlt format; a name without '/' that is\n"
    "                          no file here is looked up in $XLT_TABLES and among the\n"
    "                          installed tables (-T 437utf8)\n"
    "  -f, --from-code=NAME    with -t: convert from this character set ...\n"
    "  -t, --to-code=NAME      ... to this one, as iconv(3) names them\n"
    "  -c                      drop the characters that the target set lacks\n"
    "      --unmappable=CODE   put the byte CODE (0 to 255) in their place, or keep\n"
    "                          them as they are with --unmappable=keep; without -c\n"
    "                          or --unmappable such a character is an error\n"
    "\n"
    "How a table applies (default: what the table says it is for, else --lines):\n"
    "      --lines             every translation to each line in turn, as trline does\n"
    "      --bytes             each byte to its string, as trbyte does\n"
    "      --stream            each translation over the whole text in turn\n"
    "\n"
    "Output:\n"
    "  -o, --output=FILE       write every result to FILE\n"
    "  -i, --in-place[=SUFFIX] rewrite each FILE; with SUFFIX keep the old one as\n"
    "                          FILE followed by SUFFIX\n"
    "  -k, --keep-date         the output keeps its input's modification time\n"
    "\n"
    "  -l, --list              list the installed tables and the character sets\n"
    "  -v, --verbose           say what was done with each file\n"
    "      --progress          show the progress of long work on standard error ...\n"
    "      --no-progress       ... or never (default: when it is a terminal)\n"
    "      --help              show this help and exit\n"
    "      --version           show the version and exit\n"
    "\n"
    "With no FILE, or when FILE is -, read standard input.\n"
    "Exit status: 0 when every FILE was done, 1 when any failed, 2 for a wrong\n"
    "command line or table.\n"
    "\n"
    "Examples:\n"
    "  xlt -f CP437 -t UTF-8 old.txt > new.txt\n"
    "  xlt -T crlf2lf -i *.txt\n"
    "  xlt -T 1252asc -k -i.bak notes.txt\n"
    "\n"
    "See xlt(1) and xlt(5).\n";

// The long options and whether they take a value: none, one that must be given, or one
// that may follow an "=".
enum class Value { kNone, kRequired, kOptional };

struct LongOption {
  std::string_view name;
  Value value;
  char shortName;  // the short option it spells out, or 0
};

// An entry with a letter is handled by TakeShort under that letter, and one with 0 by its name in
// Parser::Take. Neither reports an option it has no branch for, so a new entry needs its own case
// there or it is accepted without effect.
constexpr LongOption kLongOptions[] = {
    {"table", Value::kRequired, 'T'},     {"from-code", Value::kRequired, 'f'},
    {"to-code", Value::kRequired, 't'},   {"unmappable", Value::kRequired, 0},
    {"lines", Value::kNone, 0},           {"bytes", Value::kNone, 0},
    {"stream", Value::kNone, 0},          {"output", Value::kRequired, 'o'},
    {"in-place", Value::kOptional, 'i'},  {"keep-date", Value::kNone, 'k'},
    {"list", Value::kNone, 'l'},          {"verbose", Value::kNone, 'v'},
    {"progress", Value::kNone, 0},        {"no-progress", Value::kNone, 0},
    {"help", Value::kNone, 0},            {"version", Value::kNone, 0},
};

// A code from 0 to 255.
std::optional<int> ParseCode(std::string_view text) {
  std::optional<int> value = xltgen::ParseNumber(text);
  // No number at all and a number out of range, such as 256, both come back as nullopt, so the
  // caller has one refusal for both.
  if (value && (*value < 0 || *value > 255)) return std::nullopt;
  return value;
}

// The long option a name (or an unambiguous beginning of one) stands for.
const LongOption& FindLongOption(std::string_view name) {
  const LongOption* found = nullptr;
  for (const LongOption& option : kLongOptions) {
    // An exact name wins at once, even after a partial match. A second partial match throws before
    // later entries are seen, so a name that also begins two others must stand ahead of the second
    // of them. With this table --l fits lines and then list and is refused, while --lis fits list
    // alone.
    if (option.name == name) return option;
    if (option.name.starts_with(name)) {
      if (found) throw UsageError("option '--" + std::string(name) + "' is ambiguous");
      found = &option;
    }
  }
  if (!found) throw UsageError("unrecognized option '--" + std::string(name) + "'");
  return *found;
}

class Parser {
 public:
  explicit Parser(Options* options) : options_(options) {}

  // Takes one option by its long name, with its value when it has one.
  void Take(const LongOption& option, std::string_view value) {
    const std::string name(option.name);
    if (option.shortName != 0) {
      TakeShort(option.shortName, value);
    } else if (name == "unmappable") {
      SetUnmappable(value);
    } else if (name == "lines") {
      SetMode(Mode::kLines);
    } else if (name == "bytes") {
      SetMode(Mode::kBytes);
    } else if (name == "stream") {
      SetMode(Mode::kStream);
    } else if (name == "progress") {
      options_->progress = Progress::kAlways;
    } else if (name == "no-progress") {
      options_->progress = Progress::kNever;
    } else if (name == "help") {
      options_->help = true;
    } else if (name == "version") {
      options_->version = true;
    }
  }

  // Takes one short option, with its value when it has one.
  void TakeShort(char letter, std::string_view value) {
    switch (letter) {
      case 'T':
        options_->steps.push_back({std::string(value), {}, {}});
        break;
      case 'f':
      case 't':
        SetCharset(letter, value);
        break;
      case 'o':
        options_->output = value;
        // An empty output stands for standard output in Options, so an empty name, as from
        // --output=, would otherwise pass for no -o at all.
        if (options_->output.empty()) throw UsageError("-o needs a file name");
        break;
      case 'i':
        options_->inPlace = true;
        // A later -i replaces the suffix of an earlier one, even with an empty one: after -i.bak
        // -i no old file is kept.
        options_->suffix = value;
        break;
      case 'c':
        SetUnmappable("drop");
        break;
      case 'k':
        options_->keepDate = true;
        break;
      case 'l':
        options_->list = true;
        break;
      case 'v':
        options_->verbose = true;
        break;
    }
  }

  // The checks of the whole command line.
  void Finish() {
    // Stands ahead of the return for --help, --version and --list, so a lone -f is refused even
    // beside them. The open step holds exactly one of its two names, and the empty one tells which
    // option is lacking.
    if (open_ >= 0) {
      const Step& step = options_->steps[static_cast<size_t>(open_)];
      throw UsageError(step.from.empty() ? "-t needs -f FROM" : "-f needs -t TO");
    }
    if (options_->help || options_->version || options_->list) return;
    if (options_->steps.empty()) {
      throw UsageError("no translation: give -T TABLE, or -f FROM and -t TO");
    }
    if (options_->inPlace) {
      if (!options_->output.empty()) throw UsageError("-i and -o cannot be used together");
      if (options_->files.empty()) throw UsageError("-i needs the FILEs to rewrite");
      for (const std::string& file : options_->files) {
        if (file == "-") throw UsageError("-i cannot rewrite standard input");
      }
    }
    // The backup's name is the file's own name plus the suffix, used within the file's directory;
    // a slash would make it point into another one.
    if (options_->suffix.find('/') != std::string::npos) {
      throw UsageError("the suffix of -i cannot hold '/'");
    }
  }

 private:
  void SetMode(Mode mode) {
    // The same mode may be given again; only a different one is a conflict.
    if (options_->mode != Mode::kAsTheTableSays && options_->mode != mode) {
      throw UsageError("choose one of --lines, --bytes and --stream");
    }
    options_->mode = mode;
  }

  void SetUnmappable(std::string_view value) {
    Unmappable what = Unmappable::kReplace;
    if (value == "drop") {
      what = Unmappable::kDrop;
    } else if (value == "keep") {
      what = Unmappable::kKeep;
    } else if (std::optional<int> code = ParseCode(value)) {
      options_->replacement = *code;
    } else {
      throw UsageError("--unmappable takes a CODE from 0 to 255 or keep, not '" +
                       std::string(value) + "'");
    }
    // Compares the kind and not the code: --unmappable=63 --unmappable=64 passes and leaves 64,
    // while a -c after either is refused.
    if (unmappableSet_ && options_->unmappable != what) {
      throw UsageError("choose one of -c and --unmappable");
    }
    unmappableSet_ = true;
    options_->unmappable = what;
  }

  // -f and -t make one conversion together, in the place of the first of them.
  void SetCharset(char letter, std::string_view name) {
    // An empty field marks a name that has not come yet, so an empty name would leave the
    // conversion open as if the option had not been given.
    if (name.empty()) throw UsageError(std::string("-") + letter + " needs a character set");
    if (open_ < 0) {
      options_->steps.push_back({});
      // An index rather than a pointer, because a -T between -f and -t appends to the steps and
      // may move them in memory. With -tUTF-8 -T x -fCP437, the -t opens step 0, x becomes step 1,
      // and -f completes step 0.
      open_ = static_cast<int>(options_->steps.size()) - 1;
    }
    Step& step = options_->steps[static_cast<size_t>(open_)];
    std::string& field = letter == 'f' ? step.from : step.to;
    if (!field.empty()) throw UsageError(std::string("-") + letter + " given twice for one -f/-t");
    field = name;
    // With both names in, the next -f or -t starts a new step, so one command line can chain
    // several conversions.
    if (!step.from.empty() && !step.to.empty()) open_ = -1;
  }

  Options* options_;
  int open_ = -1;  // the conversion that waits for its -f or -t
  bool unmappableSet_ = false;
};

}  // namespace

Options ParseOptions(std::span<const std::string_view> args) {
  Options options;
  Parser parser(&options);
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Takes the following word as the value whatever it looks like, so -o -i names an output file
    // "-i", and moves the outer loop's index past it.
    auto next = [&](std::string_view what) -> std::string_view {
      if (i + 1 >= args.size()) throw UsageError("option " + std::string(what) + " requires a value");
      return args[++i];
    };
    if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
      options.files.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg.starts_with("--")) {
      const std::string_view body = arg.substr(2);
      // Without "=" this is npos, and substr(0, npos) below gives the whole body. Only the first
      // "=" splits, so a value may hold others.
      const size_t equals = body.find('=');
      const LongOption& option = FindLongOption(body.substr(0, equals));
      // The full name, so that a message about a shortened option shows what it was taken for.
      const std::string spelled = "--" + std::string(option.name);
      if (equals != std::string_view::npos) {
        if (option.value == Value::kNone) {
          throw UsageError("option '" + spelled + "' doesn't allow an argument");
        }
        parser.Take(option, body.substr(equals + 1));
      } else if (option.value == Value::kRequired) {
        parser.Take(option, next("'" + spelled + "'"));
      } else {
        // An optional value comes only after "=", so in --in-place a the word a is a file.
        parser.Take(option, {});
      }
    } else {
      // Letters without a value go one by one; the first that takes one claims the rest of the
      // word. So -ckv is three options, while -cTab is -c and then -T with the value ab.
      for (size_t j = 1; j < arg.size(); ++j) {
        const char letter = arg[j];
        const std::string_view rest = arg.substr(j + 1);
        if (letter == 'T' || letter == 'f' || letter == 't' || letter == 'o') {
          parser.TakeShort(letter, rest.empty() ? next(std::string("-") + letter) : rest);
          break;
        }
        if (letter == 'i') {  // its suffix only attached, as sed takes it
          parser.TakeShort(letter, rest);
          break;
        }
        // TakeShort ignores a letter it does not know, so unknown ones have to be stopped here.
        if (letter != 'c' && letter != 'k' && letter != 'l' && letter != 'v') {
          throw UsageError(std::string("invalid option -- '") + letter + "'");
        }
        parser.TakeShort(letter, {});
      }
    }
  }
  parser.Finish();
  return options;
}

std::string_view HelpText() { return kHelp; }

}  // namespace xlt
