/*
 * Collects text in the caller's buffer and passes it to the handle through Flush, the one place
 * that writes. Once Flush has run the buffer is empty, whether or not the write succeeded.
 */
#include "platform/text_out.h"

#include <unistd.h>

#include <cstring>
#include <utility>

#include "platform/dos_error.h"

namespace platform {

TextOut::TextOut(DosFile file, std::span<char> buffer, Flushing flushing)
    : file_(std::move(file)),
      buffer_(buffer.data()),
      capacity_(buffer.size()),
      flushing_(flushing) {}

TextOut::~TextOut() {
  // A kWhenFull stream drops its pending text here unless Flush or Close ran before.
  if (flushing_ == Flushing::kEachLine && file_.isOpen()) Flush();
}

void TextOut::Attach(DosFile file, std::span<char> buffer, Flushing flushing) {
  file_ = std::move(file);
  buffer_ = buffer.data();
  capacity_ = buffer.size();
  used_ = 0;
  flushing_ = flushing;
}

int TextOut::Create(BoundFile& name, std::span<char> buffer, Flushing flushing) {
  buffer_ = buffer.data();
  capacity_ = buffer.size();
  used_ = 0;
  flushing_ = flushing;
  return CreateForWriting(name, &file_);
}

int TextOut::Write(std::string_view text) {
  int result = 0;
  while (!text.empty()) {
    // A full buffer is flushed only when another byte needs room: with 4 bytes of capacity, "abcd"
    // stays pending and the next byte sends it. After a failure the loop goes on, keeping the
    // first error.
    if (used_ == capacity_) {
      if (int flushed = Flush(); flushed != 0 && result == 0) result = flushed;
    }
    size_t n = std::min(capacity_ - used_, text.size());
    std::memcpy(buffer_ + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
  return result;
}

int TextOut::EndLine() {
  int result = Write(std::string_view("\r\n", 2));
  if (flushing_ == Flushing::kEachLine) {
    if (int flushed = Flush(); result == 0) result = flushed;
  }
  return result;
}

int TextOut::Flush() {
  if (used_ == 0) return 0;
  if (!file_.isOpen()) {
    used_ = 0;
    return dos::kInvalidHandle;
  }
  size_t written = 0;
  int result = WriteBlock(file_, buffer_, used_, &written);
  // A short write without an error of its own is still reported as a failure.
  if (result == 0 && written < used_) result = dos::kDiskWriteError;
  // What the handle did not take is lost, as on DOS; the stream goes on.
  used_ = 0;
  return result;
}

int TextOut::Close() {
  int flushed = Flush();
  // Runs even after a failed flush, so the handle does not stay open.
  int closed = CloseFile(file_);
  return flushed != 0 ? flushed : closed;
}

bool TextOut::isTerminal() const { return file_.isOpen() && isatty(file_.fd()) == 1; }

}  // namespace platform
