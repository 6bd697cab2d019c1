/*
 * Writes the usage and help texts of the program to the console message stream. The help starts
 * with the whole usage, then gives fixed lines with the translation limit set between them. The
 * usage draws its pointers in a form that depends on whether the stream is a terminal.
 */
#include "trpipe/usage.h"

#include <string>
#include <string_view>

#include "platform/console.h"

namespace trpipe {
namespace {

constexpr std::string_view kUsageLine =
    "Usage: TRPIPE [TranslationTableFile] [/s] < InputFileName > OutputFileName";
constexpr std::string_view kTypeLine =
    "or TYPE InputFileName | TRPIPE [TranslationTableFile] > OutputFileName";

// The pointers are code page 437 pictures (│, └─). With these widths the first bar
// stands under the T of "TranslationTableFile" and the second under the s of "/s".
constexpr std::string_view kBar = "\xB3";
constexpr std::string_view kCorner = "\xC0\xC4";
// "Usage: TRPIPE [" is 15 characters long, which puts the first bar in column 15, counted from 0.
// That bar takes one column, so 15 + 1 + 23 = 39 is the column of the s. A change to the usage
// line needs new widths here.
const std::string kToTableName(15, ' ');
const std::string kToSwitch(23, ' ');

constexpr std::string_view kHelp[] = {
    "",
    "TRPIPE is a general, configurable string substitution facility for both text",
    "and binary files.",
    "",
    "E.g. the following translation in the translation table file",
    "  10",
    "  13 10",
    "means converting the new line characters of a Unix file into line PC eolns",
    "",
};

constexpr std::string_view kHelpAfterMaximum[] = {
    "Use pipes for multiple translations. Example:",
    "TYPE InputFileName | TRPIPE Table1 | TRPIPE Table2 > OutputFileName",
    "",
};

// Only the help text uses this number; changing it alters the sentence, not what the program
// accepts.
constexpr int kMaxTranslations = 1;

}  // namespace

void ShowPipeUsage(const common::Messages& console) {
  const bool terminal = console.stream().isTerminal();
  const std::string bar = platform::PictureFor(kBar, terminal);
  const std::string corner = platform::PictureFor(kCorner, terminal);
  common::WriteLine(console, kUsageLine);
  common::WriteLine(console, kToTableName, bar, kToSwitch, bar);
  // The switch is explained first because its pointer is the right-hand one: the left bar can run
  // on down past it to the next line.
  common::WriteLine(console, kToTableName, bar, kToSwitch, corner, " show translations");
  common::WriteLine(console, kToTableName, corner,
                    " default TRPIPE.XLT, see SAMPLTAB.XLT for the format");
  common::EndLine(console);
  common::WriteLine(console, kTypeLine);
}

void ShowPipeHelp(const common::Messages& console) {
  ShowPipeUsage(console);
  for (std::string_view line : kHelp) common::WriteLine(console, line);
  common::WriteLine(console,
                    "The maximum number of translations in the translation table file is ",
                    kMaxTranslations, ".");
  for (std::string_view line : kHelpAfterMaximum) common::WriteLine(console, line);
}

}  // namespace trpipe
