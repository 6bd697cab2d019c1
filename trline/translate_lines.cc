#include "trline/translate_lines.h"

#include "common/prompts.h"
#include "filter/open_destination.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/run.h"
#include "platform/text_in.h"
#include "platform/text_out.h"
#include "common/file_messages.h"
#include "trline/substitute.h"

namespace trline {
namespace {

using common::WriteLine;

constexpr int kMaxRowLength = 248;
constexpr int kLinesPerScreen = 24;

// Gives the finished destination the source's date stamp.
void KeepDate(std::string_view destination, uint32_t stamp) {
  platform::DosFile file;
  platform::xCheck(platform::OpenForReading(destination, &file));
  platform::SetStamp(file, stamp);  // not tested, as on DOS
  platform::xCheck(platform::CloseFile(file));
}

}  // namespace

int64_t TranslateLines(const common::Messages& messages, std::string_view source,
                       std::string_view destination, const table::TranslationTable& table,
                       const LineSettings& settings) {
  int64_t rows = 0;
  int pageCount = 0;
  char inBuffer[4096];
  char outBuffer[4096];
  platform::TextIn in;
  uint32_t sourceStamp = platform::OpenTextForReading(&in, source, inBuffer);
  platform::TextOut out;
  if (filter::OpenTextDestination(messages, &out, destination, settings.destinationIsFile,
                                 settings.directScreen, outBuffer)) {
    platform::xCheck(in.Close());
    platform::EndRun();
  }
  const LineTranslator translator(table);
  const bool paging = !settings.destinationIsFile && settings.more;
  // Where the text and the messages share one stream, the lines written so far go out
  // before each message, so that a reader sees them in the order the run made them.
  const bool sharesMessages =
      !settings.destinationIsFile &&
      (!settings.directScreen ||
       platform::HandlesShareOneFile(platform::kConsoleOutput, platform::kStandardOutput));
  auto passOnBeforeMessage = [&] {
    if (sharesMessages) platform::xCheck(out.Flush());
  };

  for (;;) {
    bool atEnd = false;
    platform::xCheck(in.AtEnd(&atEnd));
    if (atEnd) break;
    platform::String255 line;
    if (int result = in.ReadLine(&line); result != 0) {
      passOnBeforeMessage();
      common::WriteReadingFailed(messages, source, result);
      platform::EndRun();
    }
    if (line.size() > kMaxRowLength) {
      passOnBeforeMessage();
      WriteLine(messages, "A ROW IN ", source, " EXCEEDS ", kMaxRowLength, " CHARACTERS");
      platform::xCheck(in.Close());
      platform::xCheck(out.Close());
      if (settings.destinationIsFile) {
        platform::DeleteFile(destination);
        WriteLine(messages, "FILE ", destination, " DISCARDED");
      }
      platform::EndRun();
    }
    translator.Apply(&line);

    int written = out.Write(line.view());
    if (int ended = out.EndLine(); written == 0) written = ended;
    ++rows;
    if (paging) {
      if (pageCount < kLinesPerScreen - 1) {
        ++pageCount;
      } else {
        // The person sees the screenful before the prompt.
        if (int flushed = out.Flush(); written == 0) written = flushed;
        common::PauseForEnter(messages);
        pageCount = 0;
      }
    }

    if (written == platform::dos::kDiskWriteError) {
      WriteLine(messages, "ERROR IN WRITING TO ", destination);
      out.DiscardPending();  // lost with the failed write
      platform::xCheck(out.Close());
      if (settings.destinationIsFile) {
        platform::DeleteFile(destination);
        WriteLine(messages, "THE DISK IS FULL, FILE DISCARDED");
      }
      platform::xCheck(in.Close());
      platform::EndRun();
    }
    if (written != 0) {
      WriteLine(messages, "WRITING TO ", destination, " DENIED");
      WriteLine(messages, "SYSTEM RUN-TIME ERROR NUMBER ", written);
      platform::xCheck(in.Close());
      platform::EndRun();
    }
  }

  platform::xCheck(in.Close());
  if (out.Close() != 0) {
    WriteLine(messages, "FAILED TO CLOSE ", destination, " PROPERLY");
    WriteLine(messages, "DISK FULL(?), FILE MAY BE TRUNCATED");
    platform::EndRun();
  }
  if (settings.destinationIsFile && settings.keepDate) KeepDate(destination, sourceStamp);
  return rows;
}

}  // namespace trline
