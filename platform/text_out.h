// Writing text the DOS way: through a buffer, every line ended with CR LF.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/dos_file.h"

namespace platform {

/// When a text stream passes its buffer on to the handle.
enum class Flushing {
  kWhenFull,  // files: when the buffer is full, at Flush and at Close
  kEachLine,  // consoles and message streams: also at every line end and when destroyed
};

/// A text stream open for writing.
class TextOut {
 public:
  TextOut() = default;
  /// A stream on an open handle through the caller's buffer.
  TextOut(DosFile file, std::span<char> buffer, Flushing flushing);
  /// Passes pending text on (kEachLine only) and closes the handle silently.
  ~TextOut();
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  /// Takes an open handle and the caller's buffer.
  void Attach(DosFile file, std::span<char> buffer, Flushing flushing);
  /// Creates the bound file or device through the caller's buffer; returns the I/O result.
  int Create(BoundFile& name, std::span<char> buffer, Flushing flushing);
  /// Appends text; returns the I/O result of any buffer write it caused.
  int Write(std::string_view text);
  /// Appends one byte.
  int Write(char c) { return Write(std::string_view(&c, 1)); }
  /// Ends the line with CR LF.
  int EndLine();
  /// Passes the buffer on to the handle.
  int Flush();
  /// Forgets the text not yet passed on (after a failed write, as DOS loses it).
  void DiscardPending() { used_ = 0; }
  /// Flushes and closes; returns the first failure.
  int Close();

  bool isOpen() const { return file_.isOpen(); }
  /// True when the handle is a terminal, where pictures are shown in UTF-8.
  bool isTerminal() const;
  DosFile& file() { return file_; }

 private:
  DosFile file_;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t used_ = 0;
  Flushing flushing_ = Flushing::kWhenFull;
};

}  // namespace platform
