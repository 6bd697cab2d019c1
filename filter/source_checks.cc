/*
 * Decides whether a run may use its source, and ends the run with a message where it may not. The
 * text and binary checks share CheckSourceOrEnd, which settles the name, probes the open and, for
 * text only, has IsTextFile scan the content. RefuseTextThatGoesOnAfterItsEnd is a separate check
 * on raw blocks, because the text reader ends at the first Ctrl-Z and would not show what follows
 * it.
 */
#include "filter/source_checks.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "common/file_messages.h"
#include "common/file_probe.h"
#include "common/names.h"
#include "common/prompts.h"
#include "filter/text_check.h"
#include "platform/block_buffer.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/run.h"
#include "platform/text_in.h"

namespace filter {
namespace {

using common::WriteLine;

[[noreturn]] void BeepAndEnd(const common::Messages& messages) {
  common::Beep(messages);
  platform::EndRun();
}

// Steps shared by both source checks; returns after a successful probe, ends the run
// after a refusal.
void CheckSourceOrEnd(const common::Messages& messages, NamedFile* source,
                 std::string_view consoleRefusal, bool textTest) {
  platform::String255& name = source->name;
  if (!common::ValidateFileName(messages, name)) BeepAndEnd(messages);
  // Assigned through the reference, so the caller's source holds the full path afterwards and the
  // messages below show it.
  if (!common::IsDeviceName(name)) name = common::FullLowerCasePath(name);
  const bool console = platform::DeviceOf(name) == platform::Device::kCon;
  int code = 0;
  if (common::CanOpenFile(source->file, &code)) {
    // The console is refused here only once it has opened; if it does not open, the open failure
    // is reported instead.
    if (console) {
      WriteLine(messages, name, " IS UNACCEPTABLE, ", consoleRefusal);
      platform::EndRun();
    }
    // The open probe has to come first, because IsTextFile answers true for a file it cannot open.
    if (textTest && !IsTextFile(source->file)) {
      WriteLine(messages, "FILE ", name, " IS NOT A TEXT FILE");
      BeepAndEnd(messages);
    }
    return;
  }
  common::WriteOpenFailure(messages, "FILE ", name, code);
  BeepAndEnd(messages);
}

}  // namespace

void CheckDuplicateNames(const common::Messages& messages, std::string_view source,
                         std::string_view destination, std::string_view table) {
  platform::String255 tableCopy = common::FullLowerCasePath(table);
  // Only the table is compared, so a source and destination with the same name pass this check.
  if (tableCopy == common::FullLowerCasePath(source) ||
      tableCopy == common::FullLowerCasePath(destination)) {
    WriteLine(messages, "DUPLICATE FILE NAME ", tableCopy);
    platform::EndRun();
  }
}

bool IsTextFile(const platform::BoundFile& file) {
  alignas(platform::kBlockBufferAlignment) char buffer[4096];
  platform::TextIn in;
  if (in.Open(file, buffer) != 0) return true;
  // A forbidden code anywhere, or a line longer than 254 characters counted with its
  // CR LF, fails the check; the scan stops at the first.
  TextCheck check(platform::BestPath());
  bool text = true;
  for (;;) {
    std::string_view chunk;
    platform::xCheck(in.ReadChunk(&chunk));
    // Nothing is left to check at the end: Take also measures the unfinished line, so 254
    // characters without a line end pass and 255 fail.
    if (chunk.empty()) break;
    if (!check.Take(chunk)) {
      text = false;
      break;
    }
  }
  platform::xCheck(in.Close());
  return text;
}

void RefuseTextThatGoesOnAfterItsEnd(const common::Messages& messages, const NamedFile& source) {
  constexpr char kCtrlZ = 26;
  platform::DosFile file;
  platform::xCheck(platform::OpenForReading(source.file, &file));
  alignas(platform::kBlockBufferAlignment) std::array<char, 1 << 16> buffer;
  bool markSeen = false;
  bool goesOn = false;
  for (;;) {
    size_t got = 0;
    platform::xCheck(platform::ReadBlock(file, buffer.data(), buffer.size(), &got));
    if (got == 0) break;
    // An earlier block ended exactly on its Ctrl-Z, and this read brought at least one more byte,
    // so the text goes on.
    if (markSeen) {
      goesOn = true;
      break;
    }
    if (const void* mark = std::memchr(buffer.data(), kCtrlZ, got)) {
      markSeen = true;
      // With "ab" and a Ctrl-Z as the whole block, got is 3 and the mark is at index 2, so nothing
      // follows it here and the next read decides.
      goesOn = static_cast<const char*>(mark) + 1 < buffer.data() + got;
      if (goesOn) break;
    }
  }
  platform::xCheck(platform::CloseFile(file));
  if (!goesOn) return;
  WriteLine(messages, "FILE ", source.name, " GOES ON AFTER ITS END-OF-FILE MARK, NOT REPLACED");
  BeepAndEnd(messages);
}

void CheckTextSource(const common::Messages& messages, NamedFile* source,
                     std::string_view consoleRefusal) {
  CheckSourceOrEnd(messages, source, consoleRefusal, /*textTest=*/true);
}

void CheckBinarySource(const common::Messages& messages, NamedFile* source,
                       std::string_view consoleRefusal) {
  CheckSourceOrEnd(messages, source, consoleRefusal, /*textTest=*/false);
}

}  // namespace filter
