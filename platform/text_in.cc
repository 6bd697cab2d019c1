/*
 * Hands out text from a caller's buffer that is refilled a block at a time. AtEnd, ReadLine and
 * ReadChunk all go through Fill, which calls Refill only once pos_ has reached textLength_. Only
 * the buffer's pointer is kept, so it must outlive the reading.
 */
#include "platform/text_in.h"

#include <cstring>
#include <utility>

namespace platform {
namespace {
constexpr char kCtrlZ = 26;
constexpr char kCR = 13;
constexpr char kLF = 10;
}  // namespace

int TextIn::Open(const BoundFile& name, std::span<char> buffer) {
  buffer_ = buffer.data();
  capacity_ = buffer.size();
  pos_ = textLength_ = 0;
  physicalEnd_ = markInBuffer_ = textEnded_ = false;
  return OpenForReading(name, &file_);
}

void TextIn::Attach(DosFile file, std::span<char> buffer) {
  file_ = std::move(file);
  buffer_ = buffer.data();
  capacity_ = buffer.size();
  pos_ = textLength_ = 0;
  physicalEnd_ = markInBuffer_ = textEnded_ = false;
}

int TextIn::Refill(bool* any) {
  *any = false;
  if (physicalEnd_ || textEnded_) return 0;
  if (markInBuffer_) {
    textEnded_ = true;  // the Ctrl-Z is next
    return 0;
  }
  size_t got = 0;
  int result = ReadBlock(file_, buffer_, capacity_, &got);
  if (result != 0) return result;
  pos_ = 0;
  // Only an empty read is the physical end; a short block is not, so a handle that delivers little
  // at a time is read on.
  physicalEnd_ = got == 0;
  // The text of the block ends at its first Ctrl-Z: one search a block, none a line.
  const void* mark = std::memchr(buffer_, kCtrlZ, got);
  markInBuffer_ = mark != nullptr;
  textLength_ = markInBuffer_ ? static_cast<size_t>(static_cast<const char*>(mark) - buffer_) : got;
  // With "ab", Ctrl-Z, "cd" in the block, textLength_ is 2 and the end shows at the next refill; a
  // leading Ctrl-Z ends the text now.
  textEnded_ = markInBuffer_ && textLength_ == 0;
  *any = textLength_ > 0;
  return 0;
}

int TextIn::AtEnd(bool* atEnd) {
  bool any = false;
  int result = Fill(&any);
  *atEnd = !any;
  return result;
}

int TextIn::ReadLine(String255* line) {
  line->Clear();
  for (;;) {
    bool any = false;
    if (int result = Fill(&any); result != 0) return result;
    // A last line without a CR is returned as collected so far.
    if (!any) return 0;
    const char* start = buffer_ + pos_;
    const size_t available = textLength_ - pos_;
    const char* cr = static_cast<const char*>(std::memchr(start, kCR, available));
    const size_t span = cr ? static_cast<size_t>(cr - start) : available;
    line->Append(std::string_view(start, span));
    // Moves over the whole span even where Append kept only part of it, which skips the rest of a
    // long line.
    pos_ += span;
    if (cr) {
      ++pos_;
      // An LF right after the CR belongs to the line end, even across a buffer refill.
      if (int result = Fill(&any); result != 0) return result;
      // Fill may have loaded a new block and reset pos_, so start is no longer valid here.
      if (any && buffer_[pos_] == kLF) ++pos_;
      return 0;
    }
  }
}

int TextIn::ReadChunk(std::string_view* chunk) {
  *chunk = {};
  bool any = false;
  if (int result = Fill(&any); result != 0) return result;
  if (!any) return 0;
  *chunk = std::string_view(buffer_ + pos_, textLength_ - pos_);
  pos_ = textLength_;
  return 0;
}

int TextIn::Close() { return CloseFile(file_); }

uint32_t OpenTextForReading(TextIn* stream, const BoundFile& name, std::span<char> buffer,
                            CodeLocation where) {
  xCheck(stream->Open(name, buffer), where);
  uint32_t stamp = 0;
  GetStamp(stream->file(), &stamp);
  return stamp;
}

}  // namespace platform
