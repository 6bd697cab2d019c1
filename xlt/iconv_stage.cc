// A conversion that no table makes, by iconv(3) over the stream: one descriptor a
// stream, so that a byte-order mark or a shift state comes once, as iconv(1) gives it.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/block_buffer.h"
#include "xlt/stages.h"

namespace xlt {
namespace {

// The output buffer: room for the widest characters of a block.
constexpr size_t kOutRoom = 256 * 1024;
// The most bytes a character of any set takes, held when a block ends inside one.
constexpr size_t kLongestCharacter = 16;

class IconvStage : public Stage {
 public:
  explicit IconvStage(const CharsetConversion& conversion)
      : from_(conversion.from), to_(conversion.to), unmappable_(conversion.unmappable) {
    // Opened once here, so that a pair iconv cannot make is refused before any file.
    const iconv_t cd = Open();
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      throw ConversionRefused("iconv cannot convert from " + from_ + " to " + to_);
    }
    iconv_close(cd);
  }

  std::unique_ptr<Sink> Start(Sink& next) const override;

  iconv_t Open() const {
    // glibc's //IGNORE leaves out what cannot be converted and goes on.
    const std::string to = unmappable_ == Unmappable::kDrop ? to_ + "//IGNORE" : to_;
    return iconv_open(to.c_str(), from_.c_str());
  }

  const std::string from_;
  const std::string to_;
  const Unmappable unmappable_;
};

class IconvSink : public Sink {
 public:
  IconvSink(const IconvStage& stage, Sink& next)
      : stage_(stage), next_(next), cd_(stage.Open()), out_(platform::NewBlockBuffer(kOutRoom)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1) || !out_) throw std::bad_alloc();
  }
  ~IconvSink() override { iconv_close(cd_); }
  IconvSink(const IconvSink&) = delete;
  IconvSink& operator=(const IconvSink&) = delete;

  void Put(std::string_view bytes) override {
    if (!held_.empty()) {
      // The held beginning of a character, with as many bytes as it may still need.
      const size_t added = std::min(bytes.size(), kLongestCharacter);
      std::string joined = held_ + std::string(bytes.substr(0, added));
      const size_t left = Convert(joined);
      if (left > added) {  // the character is not whole yet
        held_ = joined.substr(joined.size() - left);
        return;
      }
      held_.clear();
      bytes.remove_prefix(added - left);
    }
    const size_t left = Convert(bytes);
    held_.assign(bytes.substr(bytes.size() - left));
  }

  void End() override {
    if (!held_.empty() && stage_.unmappable_ == Unmappable::kError) {
      const auto [line, column] = position_.Of(held_, 0);
      throw UnmappableCharacter("a character cut off by the end cannot be converted from " + stage_.from_, line,
                                column);
    }
    // The shift state back to the initial one, as the end of a stream of such a set needs.
    char* out = out_.get();
    size_t room = kOutRoom;
    iconv(cd_, nullptr, nullptr, &out, &room);
    next_.Put(std::string_view(out_.get(), kOutRoom - room));
    next_.End();
  }

 private:
  // Converts the bytes and passes the result on; returns how many at the end begin a
  // character that the bytes cut off.
  size_t Convert(std::string_view bytes) {
    char* in = const_cast<char*>(bytes.data());  // iconv only reads it
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
      char* out = out_.get();
      size_t room = kOutRoom;
      const char* before = in;
      const size_t result = iconv(cd_, &in, &inLeft, &out, &room);
      const int error = errno;
      next_.Put(std::string_view(out_.get(), kOutRoom - room));
      if (stage_.unmappable_ == Unmappable::kError) position_.Pass(std::string_view(before, static_cast<size_t>(in - before)));
      if (result != static_cast<size_t>(-1) || error == E2BIG) continue;
      if (error == EINVAL) return inLeft;
      if (stage_.unmappable_ == Unmappable::kDrop) {
        // //IGNORE has left out what it could not take; a stop on the same byte skips it.
        if (in == before && inLeft > 0) {
          ++in;
          --inLeft;
        }
        continue;
      }
      const auto [line, column] = position_.Of(std::string_view(in, inLeft), 0);
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(*in));
      throw UnmappableCharacter("cannot convert the character at the byte " + std::string(byte) + " from " +
                                    stage_.from_ + " to " + stage_.to_,
                                line, column);
    }
    return 0;
  }

  const IconvStage& stage_;
  Sink& next_;
  iconv_t cd_;
  platform::BlockBuffer out_;
  std::string held_;
  Position position_;
};

std::unique_ptr<Sink> IconvStage::Start(Sink& next) const { return std::make_unique<IconvSink>(*this, next); }

}  // namespace

std::unique_ptr<Stage> MakeIconvStage(const CharsetConversion& conversion) {
  return std::make_unique<IconvStage>(conversion);
}

}  // namespace xlt
