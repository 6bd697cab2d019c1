#include "table/loader.h"

#include "common/file_messages.h"
#include "platform/run.h"
#include "platform/text_in.h"
#include "table/display.h"
#include "table/reader.h"

namespace table {
namespace {

using common::WriteLine;

// True when a from-string read holds more than one character: trbyte then warns that
// only the first is used.
bool HasLongerFromString(const TableContents& contents) {
  for (const CodePair& translation : contents.translations) {
    if (translation.from.size() > 1) return true;
  }
  return false;
}

void WarnAboutStrings(const common::Messages& messages) {
  WriteLine(messages, "WARNING: Strings cannot be filtered with ", "TRBYTE",
            ", only characters, even");
  WriteLine(messages, "though characters can be converted into strings. Thus only the first");
  WriteLine(messages, "character(s) of your from-string(s) will be used in filtering.");
  common::EndLine(messages);
}

// Writes the message of a format error.
void WriteFinding(const common::Messages& messages, std::string_view name,
                  const TableRules& rules, const TableFinding& finding) {
  switch (finding.problem) {
    case TableProblem::kTooManyTranslations:
      WriteLine(messages, "MORE THAN ", rules.maxTranslations, " TRANSLATIONS IN ", name);
      break;
    case TableProblem::kTooManyValues:
      WriteLine(messages, "OVER ", rules.maxValues, " ITEMS ON A ROW IN ", name);
      break;
    case TableProblem::kBadNumber:
      WriteLine(messages, "ERROR IN VALUE IN FILE ", name);
      ShowValueWithCaret(messages, finding.value, finding.position);
      break;
    case TableProblem::kOutOfRange:
      WriteLine(messages, "ILLEGAL VALUE ", finding.number, " IN ", name);
      break;
    case TableProblem::kUnpaired:
      WriteLine(messages, "UNPAIRED TRANSLATION IN ", name);
      break;
    case TableProblem::kReadFailed:
      common::WriteReadingFailed(messages, name, finding.ioResult);
      break;
    case TableProblem::kRowTooLong:
    case TableProblem::kNoTranslation:
      break;  // not under the file filters' rules
  }
}

}  // namespace

void LoadTranslationTable(const common::Messages& messages, std::string_view name,
                          const platform::BoundFile& file, const TableRules& rules,
                          TranslationTable* table) {
  char buffer[4096];
  platform::TextIn stream;
  table->count = 0;
  platform::OpenTextForReading(&stream, file, buffer);
  const TableContents contents = ReadTable(stream, rules);
  // The warning comes with the first from-string of more than one character, so before
  // any finding after it.
  if (rules.warnAboutStrings && HasLongerFromString(contents)) WarnAboutStrings(messages);
  if (contents.finding) {
    WriteFinding(messages, name, rules, *contents.finding);
    // A table that failed to read is left as it is; one with a format error is closed.
    if (contents.finding->problem != TableProblem::kReadFailed) stream.Close();
    platform::EndRun();
  }
  StoreTable(contents, table);
  platform::xCheck(stream.Close());
}

}  // namespace table
