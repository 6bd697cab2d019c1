/*
 * Writes the command line summary and the longer instructions to the messages it is handed.
 * ShowUsage holds the syntax lines once; ShowShortUsage adds a pointer to the ? argument, and
 * ShowHelp sets them between the contact line and the explanation. A new switch therefore needs
 * its syntax in one place, and its explanation in ShowHelp.
 */
#include "trline/usage.h"

#include "common/banner.h"
#include "table/translation_table.h"

namespace trline {

using common::EndLine;
using common::Write;
using common::WriteLine;

void ShowUsage(const common::Messages& messages) {
  WriteLine(messages, "Usage: ", "TRLINE", " SourceFile DestinationFile [translation table]");
  WriteLine(messages, "       [/f(orce overwrite)] [/k(eep date)] [/m(ore)] [/n(o crt)]");
  WriteLine(messages, "       [/p(ause)] [/s(how translation table)]");
}

void ShowShortUsage(const common::Messages& messages) {
  EndLine(messages);
  ShowUsage(messages);
  EndLine(messages);
  WriteLine(messages, "   or: ", "TRLINE", " ? for instructions");
}

void ShowHelp(const common::Messages& messages) {
  WriteLine(messages, common::ContactLine());
  EndLine(messages);
  ShowUsage(messages);
  EndLine(messages);
  WriteLine(messages, "TRLINE", " is a configurable string translation facility for text files. The");
  WriteLine(messages, "translations are given in a separate translation table file, which you can");
  WriteLine(messages, "customize. See sampltab.xlt for the format of the translation table. If you");
  WriteLine(messages, "omit the name of the translation table, it defaults to trline.xlt");
  // Both limits come from the table constants, so a changed limit shows here by itself; the lines
  // are broken by hand around the numbers.
  WriteLine(messages, "The maximum number of different translations is ",
            table::kTrlineRules.maxTranslations,
            ". The maximum number of");
  WriteLine(messages, "characters in a translation string is ", table::kMaxStringLength,
            ". E.g. the translation");
  // Decimal character codes: 9 is the tab that is looked for, and the eight 32s on the next line
  // are the blanks that replace it.
  WriteLine(messages, "   9");
  WriteLine(messages, "  32 32 32 32 32 32 32 32");
  WriteLine(messages, "means converting the tabs of the source text-file into eight blanks.");
  EndLine(messages);
  WriteLine(messages, "The /f /m /n /p /s parameters in the brackets [] are optional. If you are");
  WriteLine(messages, "working with a single disk drive, /p allows to change the disk by pausing");
  WriteLine(messages, "after your have loaded ", "TRLINE", " and the translation table. If you direct");
  WriteLine(messages, "the output to the screen (that is to CON), the /m option causes pause at the");
  WriteLine(messages, "end of each screen. Parameter /s shows you the translation table. If you");
  Write(messages, "select /s, the translation is not made, only the table is shown.");
}

}  // namespace trline
