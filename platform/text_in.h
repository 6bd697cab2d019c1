// Reading text the DOS way: a line ends at CR, an LF right after it belongs to the line
// end, a lone LF is an ordinary character, the text ends at its physical end or at the
// first Ctrl-Z, and of a longer line only the first 255 characters are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos_file.h"
#include "platform/short_string.h"

namespace platform {

/// A text file open for reading through a buffer that the caller supplies.
class TextIn {
 public:
  /// Opens the bound file or device in read-only access mode; returns the I/O result.
  int Open(const BoundFile& name, std::span<char> buffer);
  /// Reads an open handle through the caller's buffer.
  void Attach(DosFile file, std::span<char> buffer);
  /// Sets *atEnd when no text is left (physical end, or the next byte is Ctrl-Z).
  int AtEnd(bool* atEnd);
  /// Reads the next line without its line end; the rest of a line beyond 255 characters
  /// is skipped.
  int ReadLine(String255* line);
  /// Hands out the next run of text bytes as they stand in the buffer, never past a
  /// Ctrl-Z; empty at the end of the text.
  int ReadChunk(std::string_view* chunk);
  /// The text that stands in the buffer from the next byte on, never past a Ctrl-Z;
  /// nothing is read for it.
  std::string_view Buffered() const { return std::string_view(buffer_ + pos_, textLength_ - pos_); }
  /// Passes over the first n bytes of Buffered().
  void Skip(size_t n) { pos_ += n; }
  /// Closes the file; returns the I/O result.
  int Close();
  /// The open handle, for its date stamp.
  DosFile& file() { return file_; }

 private:
  // Makes text available; *any is false at the end of the text. The common case, text
  // left in the buffer, costs no call.
  int Fill(bool* any) {
    *any = pos_ < textLength_;
    return *any ? 0 : Refill(any);
  }
  // Reads the next block once the buffered text is used up.
  int Refill(bool* any);

  DosFile file_;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t pos_ = 0;
  size_t textLength_ = 0;     // the buffered bytes before the first Ctrl-Z among them
  bool physicalEnd_ = false;
  bool markInBuffer_ = false;  // a Ctrl-Z stands at textLength_
  bool textEnded_ = false;     // a Ctrl-Z was reached
};

/// Opens a text file for reading through the caller's buffer under the I/O check (a
/// failure is the run-time error stop), and returns its date stamp (0 when it cannot be
/// read).
uint32_t OpenTextForReading(TextIn* stream, const BoundFile& name, std::span<char> buffer,
                            CodeLocation where = CodeLocation::Here());

}  // namespace platform
