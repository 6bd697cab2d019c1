/*
 * Writes the usage and help texts line by line to the messages it is given. ShowUsage holds the
 * three usage lines, and both the short usage and the full help call it, so a change to a switch
 * there shows in both. The blank lines around the usage come from the callers, not from ShowUsage.
 */
#include "trbyte/usage.h"

#include "common/banner.h"
#include "table/translation_table.h"

namespace trbyte {

using common::EndLine;
using common::Write;
using common::WriteLine;

void ShowUsage(const common::Messages& messages) {
  WriteLine(messages, "Usage: ", "TRBYTE", " SourceFile DestinationFile [translation table]");
  // The 14 leading spaces equal the length of "Usage: TRBYTE ", so the switches line up under
  // SourceFile.
  WriteLine(messages, "              [/f(orce overwrite)] [/k(eep date)] [/m(ore)] [/p(ause)]");
  WriteLine(messages, "              [/s(how translation table)]");
}

void ShowShortUsage(const common::Messages& messages) {
  EndLine(messages);
  ShowUsage(messages);
  EndLine(messages);
  // The prefix is 7 characters, as long as "Usage: ", which keeps the program name in the same
  // column.
  WriteLine(messages, "   or: ", "TRBYTE", " ? for instructions");
}

void ShowHelp(const common::Messages& messages) {
  WriteLine(messages, common::ContactLine());
  EndLine(messages);
  ShowUsage(messages);
  EndLine(messages);
  WriteLine(messages, "TRBYTE", " is a configurable string translation facility for binary files. The");
  WriteLine(messages, "translations are given in a separate translation table file, which you can");
  WriteLine(messages, "customize. See sampltab.xlt for the format of the translation table. If you");
  WriteLine(messages, "omit the name of the translation table, it defaults to trbyte.xlt");
  WriteLine(messages, "E.g. translation");
  WriteLine(messages, "  13");
  WriteLine(messages, "  10");
  WriteLine(messages, "means converting the carriage return of the source binary-file into line");
  // The limit is read from the table rules, so the text follows when that number changes.
  WriteLine(messages, "feeds. The maximum number of different translations is ",
            table::kTrbyteRules.maxTranslations, ".");
  EndLine(messages);
  WriteLine(messages, "The /f /m /p /s parameters in the brackets [] are optional. If you are");
  WriteLine(messages, "working with a single disk drive, /p allows to change the disk by pausing");
  WriteLine(messages, "after your have loaded ", "TRBYTE", " and the translation table. If you direct");
  WriteLine(messages, "the output to the screen (that is to CON), the /m option causes pause at the");
  WriteLine(messages, "end of each screen. Parameter /s shows you the translation table. If you");
  Write(messages, "select /s, the translation is not made, only the table is shown.");
}

}  // namespace trbyte
