/*
 * Turns the command line into Options, and Options back into a command line. ParseOptions walks
 * the arguments once, checking each value as it meets it, and settles after the loop whatever
 * depends on several arguments, since they may come in any order. CanonicalCommandLine then spells
 * out the result for the table's comments, which is why texts that are copied there are first
 * searched for control codes. Mistakes leave as a UsageFailure from the place that finds them.
 */
#include "xltgen/options.h"

#include <algorithm>
#include <optional>

#include "xltgen/charset.h"
#include "xltgen/number.h"

namespace xltgen {
namespace {

constexpr std::string_view kHelp =
    "Usage: xltgen [OPTION]... FROM TO\n"
    "  or:  xltgen [OPTION]... --lf-to-crlf | --crlf-to-lf | --tabs N\n"
    "Write to standard output a translation table for trline, trbyte or trpipe.\n"
    "\n"
    "With FROM and TO, the table converts text from the character set FROM to the\n"
    "character set TO, with the mappings of the C library's iconv (iconv -l lists\n"
    "the names). FROM is a single-byte set such as CP437, or UTF-8.\n"
    "\n"
    "  --for PROGRAMS      the programs that will read the table, separated by\n"
    "                      commas: trline, trbyte, trpipe; the table keeps the\n"
    "                      limits of each and works the same in all (default:\n"
    "                      trline, and trpipe for the line-end tables)\n"
    "  --unmappable WHAT   a character of a single-byte FROM that TO lacks: refuse\n"
    "                      (the default: fail and name it), drop (delete it), or\n"
    "                      a CODE (0 to 255, decimal, 0x or $ hexadecimal) that\n"
    "                      stands in its place; from UTF-8 the table holds the\n"
    "                      characters of TO, and every other one stays as it is\n"
    "  --only BYTES        translate only these bytes of FROM, e.g. 0x91-0x94,0x96\n"
    "  --lf-to-crlf        a table that turns LF into CR LF (trbyte, trpipe)\n"
    "  --crlf-to-lf        a table that turns CR LF into LF (trpipe; for trbyte it\n"
    "                      deletes every CR)\n"
    "  --tabs N            a table that turns every tab into N blanks\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "The table starts with comments that say what it converts and the command line\n"
    "that made it. Exit status is 0 when the table was written, 1 otherwise.\n"
    "\n"
    "Examples:\n"
    "  xltgen --for trline,trbyte --unmappable 63 CP437 ISO-8859-1 > 437lat1.xlt\n"
    "  xltgen --for trbyte CP437 UTF-8 > 437utf8.xlt\n"
    "  xltgen --for trpipe --lf-to-crlf > lf2crlf.xlt\n"
    "\n"
    "See xltgen(1) and xlt(5).\n";

// Takes one name per round up to the next comma; without a comma, substr runs to the end, so the
// last name goes the same way. An empty text or a trailing comma leaves an empty name, which
// matches no program and is refused, so the result holds at least one program.
std::vector<Program> ParsePrograms(std::string_view text) {
  std::vector<Program> programs;
  while (true) {
    size_t comma = text.find(',');
    std::string_view name = text.substr(0, comma);
    std::optional<Program> program;
    for (Program p : {Program::kTrline, Program::kTrbyte, Program::kTrpipe}) {
      if (name == ProgramName(p)) program = p;
    }
    if (!program) {
      throw UsageFailure("--for takes trline, trbyte or trpipe, not '" + std::string(name) +
                         "'");
    }
    // FitForPrograms takes a size above 1 to mean several different programs, so a repeated name
    // must not count twice.
    if (std::find(programs.begin(), programs.end(), *program) == programs.end()) {
      programs.push_back(*program);
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // The order is that of the enum, whatever was typed: "trbyte,trline" gives trline, trbyte.
  std::sort(programs.begin(), programs.end());
  return programs;
}

// What goes into the table's comments must not hold a control code: a CR would end the
// comment row and begin a row of data, a Ctrl-Z would end the table.
void RefuseControlCodes(std::string_view text, std::string_view what) {
  for (char c : text) {
    // Where char is signed, a byte from 128 up would be negative and pass for a code below 32
    // without this cast.
    const unsigned char code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) {
      throw UsageFailure(std::string(what) + " cannot hold the control code " +
                         std::to_string(code) + ", since the table's comments name it");
    }
  }
}

void SetMode(Options* options, Mode mode) {
  // kCharsets also stands for "no table option yet". The same option may come again, and the last
  // value holds: --tabs 4 --tabs 8 gives 8.
  if (options->mode != Mode::kCharsets && options->mode != mode) {
    throw UsageFailure("choose one of --lf-to-crlf, --crlf-to-lf and --tabs");
  }
  options->mode = mode;
}

}  // namespace

std::string_view ProgramName(Program program) {
  switch (program) {
    case Program::kTrline:
      return "trline";
    case Program::kTrbyte:
      return "trbyte";
    case Program::kTrpipe:
      return "trpipe";
  }
  return "";
}

std::string ProgramList(const std::vector<Program>& programs) {
  std::string list;
  for (size_t i = 0; i < programs.size(); ++i) {
    if (i > 0) list += i + 1 == programs.size() ? " and " : ", ";
    list += ProgramName(programs[i]);
  }
  return list;
}

std::bitset<256> ParseByteList(std::string_view text) {
  std::bitset<256> bytes;
  // The loop eats up the text, so the message needs this copy to quote the whole list.
  const std::string whole(text);
  while (true) {
    size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    size_t dash = item.find('-');
    // A single number is a range whose ends are equal. "0x91-0x94,0x96" sets 145 to 148 and then
    // 150. An item such as "-5" has nothing before its dash and "1-2-3" has "2-3" after it;
    // neither is a number, so both are refused.
    std::optional<int> low = ParseNumber(item.substr(0, dash));
    std::optional<int> high =
        dash == std::string_view::npos ? low : ParseNumber(item.substr(dash + 1));
    // With low not above high, testing low against 0 and high against 255 bounds both ends, which
    // bitset::set needs. An empty item fails too, so a returned set has at least one byte.
    if (!low || !high || *low < 0 || *high > 255 || *low > *high) {
      throw UsageFailure("--only takes bytes from 0 to 255 and ranges such as 0x91-0x94, not '" +
                         whole + "'");
    }
    // The counter has to be wider than a byte: an unsigned char would wrap from 255 to 0 and never
    // pass a high of 255.
    for (int b = *low; b <= *high; ++b) bytes.set(b);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return bytes;
}

int ParseCode(std::string_view text, std::string_view what) {
  std::optional<int> code = ParseNumber(text);
  if (!code || *code < 0 || *code > 255) {
    throw UsageFailure(std::string(what) + " takes a code from 0 to 255, not '" +
                       std::string(text) + "'");
  }
  return *code;
}

Options ParseOptions(std::span<const std::string_view> args) {
  Options options;
  std::vector<std::string_view> names;
  bool unmappableGiven = false;
  bool programsGiven = false;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // A lone "-" counts as a name, and after "--" every argument does, even one that begins with a
    // dash.
    if (optionsEnded || !arg.starts_with("-") || arg == "-") {
      names.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string_view option = arg;
    std::optional<std::string_view> attached;
    // Only long options are split: "--tabs=8" becomes the option --tabs with 8 attached, while
    // "-h=8" stays whole and is unknown.
    if (size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
      option = arg.substr(0, equals);
      attached = arg.substr(equals + 1);
    }
    // Without an attached value this moves i on to the next argument, which the loop then does not
    // see as an option or a name, even if it begins with a dash. Call it once per option, because
    // a second call would take one argument more.
    auto value = [&]() -> std::string_view {
      if (attached) return *attached;
      if (i + 1 == args.size()) throw UsageFailure(std::string(option) + " needs a value");
      return args[++i];
    };
    auto flag = [&]() {
      if (attached) throw UsageFailure(std::string(option) + " takes no value");
    };
    // Help and version return at once: later arguments are not looked at and the checks after the
    // loop do not run, so neither needs FROM and TO. A mistake in an earlier argument is still
    // reported first.
    if (option == "--help" || option == "-h") {
      flag();
      options.mode = Mode::kHelp;
      return options;
    } else if (option == "--version") {
      flag();
      options.mode = Mode::kVersion;
      return options;
    } else if (option == "--for") {
      options.programs = ParsePrograms(value());
      // The default list is already trline, so the list alone cannot show whether --for was given;
      // the line-end tables need to know. In the same way unmappableGiven tells an explicit
      // "refuse" from the default.
      programsGiven = true;
    } else if (option == "--unmappable") {
      std::string_view what = value();
      unmappableGiven = true;
      if (what == "refuse") {
        options.unmappable = Unmappable::kRefuse;
      } else if (what == "drop") {
        options.unmappable = Unmappable::kDrop;
      } else {
        options.unmappable = Unmappable::kReplace;
        options.replacement = ParseCode(what, "--unmappable");
      }
    } else if (option == "--only") {
      options.onlyText = value();
      // This comes before the parsing so that a control code is reported by its number and not
      // copied into the message of ParseByteList.
      RefuseControlCodes(options.onlyText, "--only");
      options.only = ParseByteList(options.onlyText);
    } else if (option == "--lf-to-crlf") {
      flag();
      SetMode(&options, Mode::kLfToCrlf);
    } else if (option == "--crlf-to-lf") {
      flag();
      SetMode(&options, Mode::kCrlfToLf);
    } else if (option == "--tabs") {
      std::string_view n = value();
      options.tabs = ParseCode(n, "--tabs");
      SetMode(&options, Mode::kTabs);
    } else {
      throw UsageFailure("unknown option " + std::string(option));
    }
  }
  if (options.mode == Mode::kCharsets) {
    if (names.size() != 2) {
      throw UsageFailure(names.size() < 2 ? "give the character sets FROM and TO"
                                          : "too many names: give only FROM and TO");
    }
    options.from = names[0];
    options.to = names[1];
    RefuseControlCodes(options.from, "FROM");
    RefuseControlCodes(options.to, "TO");
    // A table cannot list every character of a several-byte FROM, so it holds those of
    // TO, and no policy can act on the others.
    if (unmappableGiven && IsUtf8Name(options.from)) {
      throw UsageFailure("--unmappable acts on a single-byte FROM only: a table from " +
                         options.from + " holds the characters of " + options.to +
                         ", and every other character passes through unchanged");
    }
  } else {
    if (!names.empty()) {
      throw UsageFailure("--lf-to-crlf, --crlf-to-lf and --tabs take no character sets");
    }
    // ParseByteList refuses an empty text, so an empty onlyText means that --only was not given.
    if (unmappableGiven || !options.onlyText.empty()) {
      throw UsageFailure("--unmappable and --only belong to character set tables");
    }
    const bool lineEnds = options.mode == Mode::kLfToCrlf || options.mode == Mode::kCrlfToLf;
    // This waits until the loop is over because --for may follow the mode option. A --for that was
    // given is kept, and --tabs keeps the default of trline.
    if (lineEnds && !programsGiven) options.programs = {Program::kTrpipe};
  }
  return options;
}

// Choices are written in one fixed form: "--unmappable 0x3F --for trbyte,trline CP437 ISO-8859-1"
// comes back as "--for trline,trbyte --unmappable 63 CP437 ISO-8859-1". The --only text alone is
// repeated as it was typed.
std::string CanonicalCommandLine(const Options& options) {
  std::string line = "xltgen --for ";
  for (size_t i = 0; i < options.programs.size(); ++i) {
    if (i > 0) line += ',';
    line += ProgramName(options.programs[i]);
  }
  switch (options.mode) {
    case Mode::kLfToCrlf:
      return line + " --lf-to-crlf";
    case Mode::kCrlfToLf:
      return line + " --crlf-to-lf";
    case Mode::kTabs:
      return line + " --tabs " + std::to_string(options.tabs);
    default:
      break;
  }
  // From UTF-8 no policy applies, and --unmappable would be refused.
  if (!IsUtf8Name(options.from)) {
    line += " --unmappable ";
    switch (options.unmappable) {
      case Unmappable::kRefuse:
        line += "refuse";
        break;
      case Unmappable::kDrop:
        line += "drop";
        break;
      case Unmappable::kReplace:
        line += std::to_string(options.replacement);
        break;
    }
  }
  if (!options.onlyText.empty()) line += " --only " + options.onlyText;
  return line + " " + options.from + " " + options.to;
}

std::string_view HelpText() { return kHelp; }

}  // namespace xltgen
