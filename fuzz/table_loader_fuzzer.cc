// The table loader of trline and trbyte against its model, on any table file: the first
// byte chooses the program's rules, the rest is the file. The reader reads the file's
// bytes from memory as it reads the file, under these rules and under trpipe's.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/models.h"
#include "platform/host_names.h"
#include "platform/run.h"
#include "platform/text_in.h"
#include "table/loader.h"
#include "table/reader.h"

namespace {

// Used only for the report: the caller compares the findings and translations themselves, and the
// finding's fields are added only when there is one.
std::string Described(const table::TableContents& read) {
  std::string text = std::to_string(read.translations.size()) + " translations";
  if (const auto& f = read.finding) {
    text += ", finding " + std::to_string(static_cast<int>(f->problem)) + " in row " +
            std::to_string(f->rowNumber) + " \"" + f->row.str() + "\" value \"" + f->value.str() +
            "\" at " + std::to_string(f->column) + ", position " + std::to_string(f->position) +
            ", number " + std::to_string(f->number);
  }
  return text;
}

void ReadsTheBytesAsTheFile(std::string_view bytes, const std::string& name,
                            const table::TableRules& rules) {
  // Handed to text for its reads, and declared before it so that it outlives it.
  char buffer[4096];
  platform::TextIn text;
  if (text.Open(platform::BindName(name), buffer) != 0) fuzzing::Mismatch("open", "0", "failed");
  const table::TableContents fromFile = table::ReadTable(text, rules);
  text.Close();
  const table::TableContents fromBytes = table::ReadTable(bytes, rules);
  // The translations are compared even when there is a finding, so the two readings must agree on
  // both.
  if (fromBytes.finding != fromFile.finding || fromBytes.translations != fromFile.translations) {
    fuzzing::Mismatch("the bytes read from memory", Described(fromFile), Described(fromBytes));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzInput input(data, size);
  // The low bit decides: a first byte of 0x31 takes trbyte's rules, 0x30 trline's. Byte() must
  // come before Rest(), which gives what is left as the file.
  const table::TableRules& rules = input.Byte() & 1 ? table::kTrbyteRules : table::kTrlineRules;
  const std::string_view file = input.Rest();
  const testing_support::TempDir& dir = fuzzing::ScratchDir();
  dir.Write("t.xlt", file);
  const std::string name = dir.DosPrefix() + "t.xlt";

  // One table serves all inputs, so entries from an earlier input may remain in it; the checks
  // below look only at those under count.
  static auto loaded = std::make_unique<table::TranslationTable>();
  bool ended = false;
  std::string messages;
  {
    testing_support::CapturedMessages captured;
    try {
      table::LoadTranslationTable(captured.messages(), name, platform::BindName(name), rules,
                                  loaded.get());
    } catch (const platform::RunEnded& end) {
      if (end.exitCode != 0) fuzzing::Mismatch("exit code", "0", std::to_string(end.exitCode));
      ended = true;
    }
    messages = captured.Text();
  }

  // The model gets its limit and its warning switch from the same rules, and the same name, so
  // that the messages can match exactly.
  const models::LoadedTable expected =
      models::LoadTable(file, name, rules.maxTranslations, rules.warnAboutStrings);
  if (ended != expected.ended) {
    fuzzing::Mismatch("end of the run", expected.ended ? "ended" : "loaded",
                      ended ? "ended" : "loaded");
  }
  if (messages != expected.messages) fuzzing::Mismatch("messages", expected.messages, messages);
  // Done before the return for an ended run, so that tables the loader rejects are compared as
  // well; t.xlt still holds the bytes written above.
  ReadsTheBytesAsTheFile(file, name, rules);
  ReadsTheBytesAsTheFile(file, name, table::kTrpipeRules);
  if (ended) return 0;
  // The loop below indexes the model's pairs up to the loaded count, so the counts are compared
  // first.
  if (loaded->count != static_cast<int>(expected.pairs.size())) {
    fuzzing::Mismatch("count", std::to_string(expected.pairs.size()),
                      std::to_string(loaded->count));
  }
  for (int i = 0; i < loaded->count; ++i) {
    const auto& [from, to] = expected.pairs[i];
    if (loaded->from[i].view() != from) fuzzing::Mismatch("from-string", from, loaded->from[i].view());
    if (loaded->to[i].view() != to) fuzzing::Mismatch("to-string", to, loaded->to[i].view());
  }
  return 0;
}
