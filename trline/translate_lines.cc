#include "trline/translate_lines.h"

#include <unistd.h>

#include <span>
#include <string_view>
#include <utility>

#include "common/file_messages.h"
#include "common/prompts.h"
#include "platform/block_buffer.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/run.h"
#include "platform/same_file.h"
#include "platform/text_in.h"
#include "platform/text_out.h"
#include "platform/vector_paths.h"
#include "trline/substitute.h"
#include "trline/whole_lines.h"

namespace trline {
namespace {

using common::WriteLine;

constexpr int kMaxRowLength = 248;
constexpr int kLinesPerScreen = 24;

// Whether CR and LF stay themselves, so that a line end comes through the map as it is.
bool KeepsLineEnds(const ByteMap& map) {
  return map.to()['\r'] == '\r' && map.keep()['\r'] && map.to()['\n'] == '\n' && map.keep()['\n'];
}

}  // namespace

int64_t TranslateLines(filter::TranslationRun& t) {
  const common::Messages& messages = t.messages;
  int64_t rows = 0;
  int pageCount = 0;
  // The buffers have room behind for the moves of a text applier.
  alignas(platform::kBlockBufferAlignment) char inBuffer[4096 + ByteMap::kTextRoom] = {};
  alignas(platform::kBlockBufferAlignment) char outBuffer[4096];
  platform::TextIn in;
  in.Attach(std::move(t.source), std::span(inBuffer, 4096));
  // A person at the console sees each line as it is written.
  const bool console = !t.destinationIsFile && isatty(t.destination.fd()) == 1;
  platform::TextOut out(std::move(t.destination), outBuffer,
                        console ? platform::Flushing::kEachLine : platform::Flushing::kWhenFull);
  const platform::Path path = platform::BestPath();
  const LineTranslator translator(t.table, path);
  const bool paging = !t.destinationIsFile && t.console.paged;
  // A table that is one byte map and leaves the line ends alone maps every whole line
  // that stands in the input buffer at once, where nothing shows line by line.
  const ByteMap* const map = translator.OnlyMap();
  const bool byWholeLines = map != nullptr && KeepsLineEnds(*map) && !console && !paging;
  const ByteMap::TextApplier mapText = ByteMap::TextApplierFor(path);
  const WholeLinesFinder wholeLines = WholeLinesFinderFor(path);
  char mapped[4096 + ByteMap::kTextRoom];
  // Where the text and the messages share one stream, the lines written so far go out
  // before each message, so that a reader sees them in the order the run made them.
  const bool sharesMessages =
      !t.destinationIsFile &&
      (t.console.throughStandardOutput ||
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

  // After a write that failed: its message, and the run ended.
  auto stopOnWriteFailure = [&](int written) {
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
  };

  platform::String255 line;  // one for all lines: a new one would clear its 256 bytes each time
  for (;;) {
    bool atEnd = false;
    platform::xCheck(in.AtEnd(&atEnd));
    if (atEnd) break;
    if (byWholeLines) {
      // The same bytes as line by line: a map never makes a line longer, and a line that
      // a check could stop, or whose end is not in the buffer yet, goes line by line.
      const std::string_view text = in.Buffered();
      int64_t lines = 0;
      if (const size_t taken = wholeLines(text, kMaxRowLength, &lines); taken > 0) {
        const size_t size = mapText(*map, text.data(), taken, mapped);
        in.Skip(taken);
        rows += lines;
        stopOnWriteFailure(out.Write(std::string_view(mapped, size)));
        continue;
      }
    }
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

    stopOnWriteFailure(written);
  }

  platform::xCheck(in.Close());
  t.EndUnlessDestinationClosed(out.Close());
  return rows;
}

}  // namespace trline
