/*
 * Tests the names of source, destination and table. A source passes through name validation,
 * expansion to its full path, an open probe and, for text, a scan of its contents; a refusal at
 * one of these steps writes a message, beeps and ends the run, so returning means success. The
 * table is compared with source and destination separately, and that refusal ends the run without
 * a beep.
 */
#include "files/source_checks.h"

#include <array>

#include "common/file_probe.h"
#include "common/names.h"
#include "common/prompts.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/run.h"
#include "platform/text_in.h"

namespace files {
namespace {

using common::WriteLine;

// The control codes that make a file fail the text test.
constexpr std::array<bool, 256> kForbiddenInText = [] {
  std::array<bool, 256> forbidden = {};
  for (int c = 0; c < 32; ++c) forbidden[c] = true;
  // These seven stay allowed, among them tab, line feed, carriage return and the DOS end-of-file
  // mark 26.
  for (int c : {7, 9, 10, 12, 13, 26, 27}) forbidden[c] = false;
  return forbidden;
}();

[[noreturn]] void BeepAndEnd(const common::Messages& messages) {
  common::Beep(messages);
  platform::EndRun();
}

// Steps shared by both source checks; returns after a successful probe.
void CheckSource(const common::Messages& messages, platform::String255* name,
                 bool* sourceAccepted, bool textTest) {
  if (!common::ValidateFileName(messages, *name)) BeepAndEnd(messages);
  // A device name stays as typed, so the comparison with CON below can match.
  if (!common::IsDeviceName(*name)) *name = common::FullLowerCasePath(*name);
  *sourceAccepted = common::UpperCase(*name) != "CON";
  int code = 0;
  if (common::CanOpenFile(*name, &code)) {
    // The console is not scanned, since the test would use up the input meant for the program.
    if (textTest && *sourceAccepted && !IsTextFile(*name)) {
      WriteLine(messages, "FILE ", *name, " IS NOT A TEXT FILE");
      BeepAndEnd(messages);
    }
    return;
  }
  switch (code) {
    case platform::dos::kFileNotFound:
      WriteLine(messages, "FILE ", *name, " NOT FOUND");
      break;
    case platform::dos::kPathNotFound:
      WriteLine(messages, "PATH ", platform::DirectoryPart(*name), " NOT FOUND");
      break;
    case platform::dos::kAccessDenied:
      WriteLine(messages, *name, " IS A DIRECTORY");
      break;
    default:
      WriteLine(messages, "FILE ", *name, " IS NOT AVAILABLE");
      WriteLine(messages, "SYSTEM RUN-TIME ERROR NUMBER ", code);
      break;
  }
  BeepAndEnd(messages);
}

}  // namespace

void CheckDuplicateNames(const common::Messages& messages, std::string_view source,
                         std::string_view destination, std::string_view table) {
  // Both sides are expanded and lower-cased, so "T.TAB" and "c:\work\t.tab" match when C:\WORK is
  // the current directory.
  platform::String255 tableCopy = common::FullLowerCasePath(table);
  if (tableCopy == common::FullLowerCasePath(source) ||
      tableCopy == common::FullLowerCasePath(destination)) {
    WriteLine(messages, "DUPLICATE FILE NAME ", tableCopy);
    platform::EndRun();
  }
}

bool IsTextFile(std::string_view name) {
  char buffer[4096];
  platform::TextIn in;
  // A file that does not open counts as text; CheckSource has already probed the name and reports
  // open failures itself.
  if (in.Open(name, buffer) != 0) return true;
  // L is the longest line so far and N the current one, both counted with their CR LF;
  // once either passes 254 the answer is no, so the scan stops there.
  int longest = 0, current = 0;
  // Kept across chunks, so that a CR LF split between two of them still ends its line.
  unsigned char previous = 0;
  for (;;) {
    std::string_view chunk;
    platform::xCheck(in.ReadChunk(&chunk));
    if (chunk.empty()) break;
    for (unsigned char c : chunk) {
      ++current;
      if (kForbiddenInText[c]) {
        // One past the limit, and later lines cannot lower it, so one forbidden code decides the
        // answer.
        longest = 255;
      } else if (c == 10 && previous == 13) {
        // With 252 characters before its CR LF the line counts 254 and passes; with 253 it counts
        // 255 and fails.
        if (current > longest) longest = current;
        current = 0;
      }
      previous = c;
    }
    if (longest > 254 || current > 254) break;
  }
  // A last line without CR LF counts too.
  if (current > longest) longest = current;
  platform::xCheck(in.Close());
  return longest <= 254;
}

void CheckTextSource(const common::Messages& messages, platform::String255* name,
                     bool* sourceAccepted) {
  CheckSource(messages, name, sourceAccepted, /*textTest=*/true);
}

void CheckBinarySource(const common::Messages& messages, platform::String255* name,
                       bool* sourceAccepted) {
  CheckSource(messages, name, sourceAccepted, /*textTest=*/false);
}

}  // namespace files
