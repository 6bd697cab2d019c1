#include "trline/translate_lines.h"

#include <unistd.h>

#include <utility>

#include "common/file_messages.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/run.h"
#include "platform/same_file.h"
#include "platform/text_in.h"
#include "platform/text_out.h"
#include "trline/substitute.h"

namespace trline {
namespace {

using common::WriteLine;

constexpr int kMaxRowLength = 248;
constexpr int kLinesPerScreen = 24;

}  // namespace

int64_t TranslateLines(filter::Translation& t) {
  const common::Messages& messages = t.messages;
  int64_t rows = 0;
  int pageCount = 0;
  char inBuffer[4096];
  char outBuffer[4096];
  platform::TextIn in;
  in.Attach(std::move(t.source), inBuffer);
  // A person at the console sees each line as it is written.
  const bool console = !t.destinationIsFile && isatty(t.destination.fd()) == 1;
  platform::TextOut out(std::move(t.destination), outBuffer,
                        console ? platform::Flushing::kEachLine : platform::Flushing::kWhenFull);
  const LineTranslator translator(t.table);
  const bool paging = !t.destinationIsFile && t.switches.more;
  // Where the text and the messages share one stream, the lines written so far go out
  // before each message, so that a reader sees them in the order the run made them.
  const bool sharesMessages =
      !t.destinationIsFile &&
      (t.switches.noCrt ||
       platform::HandlesShareOneFile(platform::kConsoleOutput, platform::kStandardOutput));
  auto passOnBeforeMessage = [&] {
    if (sharesMessages) platform::xCheck(out.Flush());
  };
  // After a line that cannot be written whole: both files closed, a destination file
  // deleted, the run ended.
  auto closeAndDiscard = [&] {
    platform::xCheck(in.Close());
    platform::xCheck(out.Close());
    t.DiscardDestination();
    platform::EndRun();
  };

  platform::String255 line;  // one for all lines: a new one would clear its 256 bytes each time
  for (;;) {
    bool atEnd = false;
    platform::xCheck(in.AtEnd(&atEnd));
    if (atEnd) break;
    if (int result = in.ReadLine(&line); result != 0) {
      passOnBeforeMessage();
      common::WriteReadingFailed(messages, t.sourceName, result);
      platform::EndRun();
    }
    if (line.size() > kMaxRowLength) {
      passOnBeforeMessage();
      WriteLine(messages, "A ROW IN ", t.sourceName, " EXCEEDS ", kMaxRowLength, " CHARACTERS");
      closeAndDiscard();
    }
    // A translation that would make the line longer than it can be cuts it: no line is
    // written shorter than its translation.
    if (translator.Apply(&line)) {
      passOnBeforeMessage();
      WriteLine(messages, "A ROW IN ", t.sourceName, " EXCEEDS ", platform::String255::kCapacity,
                " CHARACTERS WHEN TRANSLATED");
      closeAndDiscard();
    }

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
      WriteLine(messages, "ERROR IN WRITING TO ", t.destinationName);
      out.DiscardPending();  // lost with the failed write
      platform::xCheck(out.Close());
      t.DiscardFullDestination();
      platform::xCheck(in.Close());
      platform::EndRun();
    }
    if (written != 0) {
      WriteLine(messages, "WRITING TO ", t.destinationName, " DENIED");
      WriteLine(messages, "SYSTEM RUN-TIME ERROR NUMBER ", written);
      platform::xCheck(in.Close());
      platform::EndRun();
    }
  }

  platform::xCheck(in.Close());
  t.CheckDestinationClosed(out.Close());
  return rows;
}

}  // namespace trline
