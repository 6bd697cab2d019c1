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

constexpr int kMaxRowLength = 248;
constexpr int kLinesPerScreen = 24;

// Whether CR and LF stay themselves, so that a line end comes through the map as it is.
bool KeepsLineEnds(const ByteMap& map) {
  return map.to()['\r'] == '\r' && map.keep()['\r'] && map.to()['\n'] == '\n' && map.keep()['\n'];
}

// Where the translated lines go: the destination through its buffer, a screenful at a
// time to a person who pages, before each message where the two share a stream; and
// how a run that cannot go on leaves its files.
class LineOutput {
 public:
  LineOutput(filter::TranslationRun& t, platform::TextIn& in, std::span<char> buffer)
      : t_(t),
        in_(in),
        console_(!t.destinationIsFile && isatty(t.destination.fd()) == 1),
        paging_(!t.destinationIsFile && t.console.paged),
        // Where the text and the messages share one stream, the lines written so far go
        // out before each message, so that a reader sees them in the order the run made
        // them.
        sharesMessages_(!t.destinationIsFile &&
                        (t.console.throughStandardOutput ||
                         platform::HandlesShareOneFile(platform::kConsoleOutput,
                                                       platform::kStandardOutput))),
        // A person at the console sees each line as it is written.
        out_(std::move(t.destination), buffer,
             console_ ? platform::Flushing::kEachLine : platform::Flushing::kWhenFull) {}

  /// Whether the lines show one by one (to a person, or a page at a time).
  bool showsLines() const { return console_ || paging_; }

  /// One line and its end; a person who pages is asked on before the next screenful.
  void WriteLine(std::string_view line) {
    int written = out_.Write(line);
    if (int ended = out_.EndLine(); written == 0) written = ended;
    if (paging_) {
      if (pageCount_ < kLinesPerScreen - 1) {
        ++pageCount_;
      } else {
        // The person sees the screenful before the prompt.
        if (int flushed = out_.Flush(); written == 0) written = flushed;
        common::PauseForEnter(t_.messages);
        pageCount_ = 0;
      }
    }
    EndIfFailed(written);
  }

  /// Whole lines with their ends, where nothing shows line by line.
  void WriteLines(std::string_view text) { EndIfFailed(out_.Write(text)); }

  /// Ends the run with the reading failure's message; the destination stays as written.
  [[noreturn]] void EndOnReadingFailure(int result) {
    PassOnBeforeMessage();
    common::WriteReadingFailed(t_.messages, t_.sourceName, result);
    platform::EndRun();
  }

  /// Ends the run on a line that cannot be written whole: its message, both files
  /// closed, a destination file deleted.
  template <typename... Parts>
  [[noreturn]] void EndOnLine(const Parts&... message) {
    PassOnBeforeMessage();
    common::WriteLine(t_.messages, message...);
    platform::xCheck(in_.Close());
    platform::xCheck(out_.Close());
    t_.DiscardDestination();
    platform::EndRun();
  }

  /// Closes the destination; a failure to close ends the run.
  void Close() { t_.EndUnlessDestinationClosed(out_.Close()); }

 private:
  void PassOnBeforeMessage() {
    if (sharesMessages_) platform::xCheck(out_.Flush());
  }

  // After a write that failed: its message, and the run ended.
  void EndIfFailed(int written) {
    if (written == 0) return;
    if (written == platform::dos::kDiskWriteError) {
      common::WriteLine(t_.messages, "ERROR IN WRITING TO ", t_.destinationName);
      out_.DiscardPending();  // lost with the failed write
      platform::xCheck(out_.Close());
      t_.DiscardFullDestination();
    } else {
      common::WriteLine(t_.messages, "WRITING TO ", t_.destinationName, " DENIED");
      common::WriteLine(t_.messages, "SYSTEM RUN-TIME ERROR NUMBER ", written);
    }
    platform::xCheck(in_.Close());
    platform::EndRun();
  }

  filter::TranslationRun& t_;
  platform::TextIn& in_;
  const bool console_;
  const bool paging_;
  const bool sharesMessages_;
  platform::TextOut out_;
  int pageCount_ = 0;
};

}  // namespace

int64_t TranslateLines(filter::TranslationRun& t) {
  // The buffers have room behind for the moves of a text applier.
  alignas(platform::kBlockBufferAlignment) char inBuffer[4096 + ByteMap::kTextRoom] = {};
  alignas(platform::kBlockBufferAlignment) char outBuffer[4096];
  alignas(platform::kBlockBufferAlignment) char mapped[4096 + ByteMap::kTextRoom];
  platform::TextIn in;
  in.Attach(std::move(t.source), std::span(inBuffer, 4096));
  LineOutput out(t, in, outBuffer);

  const platform::Path path = platform::BestPath();
  const LineTranslator translator(t.table, path);
  // A table that is one byte map and leaves the line ends alone maps every whole line
  // that stands in the input buffer at once, where nothing shows line by line.
  const ByteMap* const map = translator.OnlyMap();
  const bool byWholeLines = map != nullptr && KeepsLineEnds(*map) && !out.showsLines();
  const ByteMap::TextApplier mapText = ByteMap::TextApplierFor(path);
  const WholeLinesFinder wholeLines = WholeLinesFinderFor(path);

  int64_t rows = 0;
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
        out.WriteLines(std::string_view(mapped, size));
        continue;
      }
    }

    if (int result = in.ReadLine(&line); result != 0) out.EndOnReadingFailure(result);
    if (line.size() > kMaxRowLength) {
      out.EndOnLine("A ROW IN ", t.sourceName, " EXCEEDS ", kMaxRowLength, " CHARACTERS");
    }
    // A translation that would make the line longer than it can be cuts it: no line is
    // written shorter than its translation.
    if (translator.Apply(&line)) {
      out.EndOnLine("A ROW IN ", t.sourceName, " EXCEEDS ", platform::String255::kCapacity,
                    " CHARACTERS WHEN TRANSLATED");
    }
    out.WriteLine(line.view());
    ++rows;
  }

  platform::xCheck(in.Close());
  out.Close();
  return rows;
}

}  // namespace trline
