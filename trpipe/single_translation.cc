#include "trpipe/single_translation.h"

#include "common/prompts.h"
#include "platform/run.h"
#include "platform/text_in.h"
#include "table/display.h"
#include "table/locate.h"
#include "table/reader.h"

namespace trpipe {
namespace {

constexpr std::string_view kDefaultTable = "trpipe.xlt";

// The names shown for the codes -1 to 32, indexed from -1.
std::string_view CodeName(int code) {
  return code < 0 ? "<no>" : table::ControlCodeNames[code];
}

[[noreturn]] void RefuseTable(const common::Messages& console) {
  common::Beep(console);
  platform::EndRun();
}

[[noreturn]] void NotFound(const common::Messages& console, std::string_view name) {
  common::WriteLine(console, "TRANSLATION TABLE ", name, " NOT FOUND");
  RefuseTable(console);
}

// The first lines of the refusal of a value: the row as read and the heading.
void WriteValueErrorHeading(const common::Messages& console, std::string_view name,
                            const table::TableFinding& finding) {
  common::WriteLine(console, finding.row);
  common::WriteLine(console, "ERROR IN TRANSLATION TABLE FILE ", name);
}

// Writes the refusal of a table that breaks trpipe's rules, beeps and ends the run. A
// refusal of a data row shows the row as read, the item and what is wrong with it.
[[noreturn]] void RefuseFinding(const common::Messages& console, std::string_view name,
                                const table::TableFinding& finding) {
  using table::TableProblem;
  switch (finding.problem) {
    case TableProblem::kReadFailed:
      // The table opened a moment ago; if it no longer reads, it is not found now.
      NotFound(console, name);
    case TableProblem::kRowTooLong:
      common::WriteLine(console, finding.row);
      common::WriteLine(console, "A ROW IN ", name, "EXCEEDS 250 CHARACTERS");
      break;
    case TableProblem::kTooManyValues:
      common::WriteLine(console, finding.row);
      common::WriteLine(console, "OVER ", kMaxCodes, " ITEMS ON A ROW IN ", name);
      break;
    case TableProblem::kBadNumber:
      WriteValueErrorHeading(console, name, finding);
      table::ShowValueWithCaret(console, finding.value, finding.position);
      break;
    case TableProblem::kOutOfRange:
      WriteValueErrorHeading(console, name, finding);
      common::WriteLine(console, finding.value);
      if (finding.toRow) {
        common::WriteLine(console, "To-translation value out of its range [-1..255]");
      } else {
        common::WriteLine(console, "From-translation value out of its range [0..255]");
      }
      break;
    case TableProblem::kUnpaired:
    case TableProblem::kNoTranslation:
      common::WriteLine(console, "INSUFFICIENT DATA IN ", name);
      common::WriteLine(console, "A ROW MISSING?");
      break;
    case TableProblem::kTooManyTranslations:
      break;  // not under trpipe's rules: rows after the first translation are only measured
  }
  RefuseTable(console);
}

void StoreCodes(const table::Codes& read, CodeString* codes) {
  for (size_t i = 0; i < read.size(); ++i) codes->codes[i] = read[i];
  codes->count = static_cast<uint8_t>(read.size());
}

}  // namespace

void LocateTable(const common::Messages& console, platform::String255* name,
                 platform::BoundFile* file) {
  const table::TableLocation location =
      table::LocateTableFile(kDefaultTable, table::DefaultTableSearch::kAlongPath, name, file);
  switch (location.problem) {
    case table::TableLocation::Problem::kNone:
      return;
    case table::TableLocation::Problem::kNoDefaultTable:
      common::WriteLine(console, "THE DEFAULT TRANSLATION TABLE ", kDefaultTable,
                        " NOT FOUND AT PATH");
      RefuseTable(console);
    case table::TableLocation::Problem::kDevice:
      common::WriteLine(console, *name, " IS NOT ACCEPTABLE AS TRANSLATION TABLE");
      platform::EndRun();
    case table::TableLocation::Problem::kDoesNotOpen:
      // Every reason why the table does not open is the one message.
      NotFound(console, *name);
  }
}

void ReadSingleTranslation(const common::Messages& console, std::string_view name,
                           const platform::BoundFile& file, CodeString* from, CodeString* to) {
  char buffer[4096];
  platform::TextIn tableFile;
  // The table opened a moment ago; if it no longer opens, it is not found now.
  if (tableFile.Open(file, buffer) != 0) NotFound(console, name);
  const table::TableContents contents = table::ReadTable(tableFile, table::kTrpipeRules);
  if (contents.finding) RefuseFinding(console, name, *contents.finding);
  StoreCodes(contents.translations[0].from, from);
  StoreCodes(contents.translations[0].to, to);
  tableFile.Close();
}

void ShowCodeString(const common::Messages& numbers, const common::Messages& console,
                    const CodeString& codes) {
  for (int i = 0; i < codes.count; ++i) common::WriteLine(numbers, codes.codes[i], " ");
  // The number lines are out before the character line, wherever the two streams lead.
  common::FlushMessages(numbers);
  for (int i = 0; i < codes.count; ++i) {
    const int code = codes.codes[i];
    if (code < 33) {
      common::Write(console, CodeName(code));
    } else {
      common::Write(console, static_cast<char>(code));
    }
  }
  common::EndLine(console);
}

}  // namespace trpipe
