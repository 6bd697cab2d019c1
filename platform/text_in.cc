#include "platform/text_in.h"

#include <cstring>
#include <utility>

namespace platform {
namespace {
constexpr char kCtrlZ = 26;
constexpr char kCR = 13;
constexpr char kLF = 10;
}  // namespace

int TextIn::Open(std::string_view name, std::span<char> buffer) {
  buffer_ = buffer.data();
  capacity_ = buffer.size();
  pos_ = length_ = 0;
  physicalEnd_ = textEnded_ = false;
  return OpenForReading(name, &file_);
}

void TextIn::Attach(DosFile file, std::span<char> buffer) {
  file_ = std::move(file);
  buffer_ = buffer.data();
  capacity_ = buffer.size();
  pos_ = length_ = 0;
  physicalEnd_ = textEnded_ = false;
}

int TextIn::Fill(bool* any) {
  if (pos_ < length_) {
    *any = true;
    return 0;
  }
  *any = false;
  if (physicalEnd_) return 0;
  size_t got = 0;
  int result = ReadBlock(file_, buffer_, capacity_, &got);
  if (result != 0) return result;
  pos_ = 0;
  length_ = got;
  physicalEnd_ = got == 0;
  *any = got > 0;
  return 0;
}

int TextIn::AtEnd(bool* atEnd) {
  *atEnd = true;
  if (textEnded_) return 0;
  bool any = false;
  if (int result = Fill(&any); result != 0) return result;
  if (!any) return 0;
  if (buffer_[pos_] == kCtrlZ) {
    textEnded_ = true;
    return 0;
  }
  *atEnd = false;
  return 0;
}

int TextIn::ReadLine(String255* line) {
  line->Clear();
  while (!textEnded_) {
    bool any = false;
    if (int result = Fill(&any); result != 0) return result;
    if (!any) return 0;
    const char* start = buffer_ + pos_;
    size_t available = length_ - pos_;
    const char* cr = static_cast<const char*>(std::memchr(start, kCR, available));
    size_t span = cr ? static_cast<size_t>(cr - start) : available;
    if (const void* z = std::memchr(start, kCtrlZ, span)) {
      line->Append(std::string_view(start, static_cast<const char*>(z) - start));
      pos_ += static_cast<const char*>(z) - start;
      textEnded_ = true;
      return 0;
    }
    line->Append(std::string_view(start, span));
    pos_ += span;
    if (cr) {
      ++pos_;
      // An LF right after the CR belongs to the line end, even across a buffer refill.
      if (int result = Fill(&any); result != 0) return result;
      if (any && buffer_[pos_] == kLF) ++pos_;
      return 0;
    }
  }
  return 0;
}

int TextIn::ReadChunk(std::string_view* chunk) {
  *chunk = {};
  if (textEnded_) return 0;
  bool any = false;
  if (int result = Fill(&any); result != 0) return result;
  if (!any) return 0;
  const char* start = buffer_ + pos_;
  size_t available = length_ - pos_;
  if (const void* z = std::memchr(start, kCtrlZ, available)) {
    available = static_cast<const char*>(z) - start;
    textEnded_ = true;
  }
  *chunk = std::string_view(start, available);
  pos_ += available;
  return 0;
}

int TextIn::Close() { return CloseFile(file_); }

uint32_t OpenTextForReading(TextIn* stream, std::string_view name, std::span<char> buffer,
                            CodeLocation where) {
  xCheck(stream->Open(name, buffer), where);
  uint32_t stamp = 0;
  GetStamp(stream->file(), &stamp);
  return stamp;
}

}  // namespace platform
