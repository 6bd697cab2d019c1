// trpipe's reader of its one translation against its model, on any table file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/models.h"
#include "platform/host_names.h"
#include "platform/run.h"
#include "trpipe/single_translation.h"

namespace {

// A to-code of -1 stays visible as a number: the codes 65 and -1 are shown as "65 -1 ".
std::string Shown(const std::vector<int>& codes) {
  std::string text;
  for (int code : codes) text += std::to_string(code) + " ";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const testing_support::TempDir& dir = fuzzing::ScratchDir();
  // The scratch directory outlives the input, so t.xlt is written again for each one before the
  // reader opens it.
  dir.Write("t.xlt", file);
  const std::string name = dir.DosPrefix() + "t.xlt";

  trpipe::CodeString from, to;
  bool ended = false;
  std::string messages;
  {
    testing_support::CapturedMessages console(common::IoCheck::kOff);
    try {
      trpipe::ReadSingleTranslation(console.messages(), name, platform::BindName(name), &from, &to);
    } catch (const platform::RunEnded& end) {
      // The run may end early on a table, but then with exit code 0; an exception of another type
      // is not caught here and stops the fuzzer.
      if (end.exitCode != 0) fuzzing::Mismatch("exit code", "0", std::to_string(end.exitCode));
      ended = true;
    }
    // Copied out while console still exists, whether the reader returned or threw RunEnded.
    messages = console.Text();
  }

  const models::SingleTranslation expected = models::ReadSingleTranslation(file, name);
  if (ended != expected.ended) {
    fuzzing::Mismatch("end of the run", expected.ended ? "ended" : "read", ended ? "ended" : "read");
  }
  if (messages != expected.messages) fuzzing::Mismatch("messages", expected.messages, messages);
  // After an ended run only the messages count; from and to are not looked at.
  if (ended) return 0;
  const std::vector<int> fromCodes(from.codes, from.codes + from.count);
  const std::vector<int> toCodes(to.codes, to.codes + to.count);
  if (fromCodes != expected.from) fuzzing::Mismatch("from-string", Shown(expected.from), Shown(fromCodes));
  if (toCodes != expected.to) fuzzing::Mismatch("to-string", Shown(expected.to), Shown(toCodes));
  return 0;
}
