// A conversion from UTF-8 into a single-byte set: each character decoded and looked up,
// runs of ASCII that the target keeps copied whole.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/block_buffer.h"
#include "xlt/stages.h"

namespace xlt {
namespace {

// The length of the sequence a lead byte begins, or 0 for a byte that begins none.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether the byte may stand at place `i` (from 1) of the sequence the lead begins: a
// continuation byte, in the narrower range after E0, ED, F0 and F4 that keeps out
// overlong forms, surrogates and code points beyond U+10FFFF.
bool Continues(unsigned char lead, int i, unsigned char byte) {
  unsigned char low = 0x80, high = 0xBF;
  if (i == 1) {
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  return byte >= low && byte <= high;
}

std::string CodePointText(char32_t codePoint) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
  return text;
}

class FromUtf8Stage : public Stage {
 public:
  FromUtf8Stage(CharsetConversion conversion, bool passThrough)
      : conversion_(std::move(conversion)), passThrough_(passThrough) {
    asciiKept_ = true;
    for (char32_t c = 0; c < 0x80; ++c) asciiKept_ = asciiKept_ && conversion_.bytes[c] == static_cast<int16_t>(c);
  }
  std::unique_ptr<Sink> Start(Sink& next) const override;

  const CharsetConversion conversion_;
  // The characters that the target has stay in their bytes of UTF-8, for a table to
  // translate: only the others meet the policy.
  const bool passThrough_;
  bool asciiKept_;  // every ASCII character is its own byte in the target
};

class FromUtf8Sink : public Sink {
 public:
  FromUtf8Sink(const FromUtf8Stage& stage, Sink& next) : stage_(stage), c_(stage.conversion_), next_(next) {}

  void Put(std::string_view bytes) override {
    if (!held_.empty()) {
      // The held beginning of a character with as many bytes as it may still take: it is
      // whole then, or no UTF-8, unless the stream has not given them yet.
      const size_t more = std::min(bytes.size(), size_t{4} - held_.size());
      const std::string joined = held_ + std::string(bytes.substr(0, more));
      const size_t taken = Convert(joined, kMayHold);
      if (taken < held_.size()) {
        held_ = joined;
        return;
      }
      bytes.remove_prefix(taken - held_.size());
      held_.clear();
    }
    const size_t taken = Convert(bytes, kMayHold);
    held_.assign(bytes.substr(taken));
  }

  void End() override {
    if (!held_.empty()) Convert(held_, kWhole);  // a character cut off by the end
    held_.clear();
    next_.End();
  }

 private:
  enum Ending { kMayHold, kWhole };

  // Converts the bytes and passes the result on; returns how many it took: all, or with
  // kMayHold all but the first bytes of a character that the end of the bytes cuts.
  size_t Convert(std::string_view bytes, Ending ending) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    // Each character becomes at most as many bytes as it has.
    if (room_ < n) {
      out_ = platform::NewBlockBuffer(n);
      if (!out_) throw std::bad_alloc();
      room_ = n;
    }
    char* out = out_.get();
    size_t i = 0;
    while (i < n) {
      if (in[i] < 0x80 && stage_.asciiKept_) {
        size_t end = i + 1;
        while (end + 8 <= n) {
          uint64_t eight;
          std::memcpy(&eight, in + end, 8);
          if (eight & 0x8080808080808080ull) break;
          end += 8;
        }
        while (end < n && in[end] < 0x80) ++end;
        std::memcpy(out, in + i, end - i);
        out += end - i;
        i = end;
        continue;
      }
      const int length = SequenceLength(in[i]);
      int whole = length > 0 ? 1 : 0;  // the bytes of the sequence that are in place
      while (whole > 0 && whole < length && i + whole < n && Continues(in[i], whole, in[i + whole])) ++whole;
      if (whole > 0 && whole < length && i + whole == n && ending == kMayHold) break;
      if (whole == 0 || whole < length) {
        Unmapped(bytes, i, whole == 0 ? 1 : static_cast<size_t>(whole), kNoUtf8, &out);
        i += whole == 0 ? 1 : static_cast<size_t>(whole);
        continue;
      }
      char32_t codePoint = length == 1 ? in[i] : in[i] & (0x7F >> length);
      for (int k = 1; k < length; ++k) codePoint = (codePoint << 6) | (in[i + k] & 0x3F);
      if (const int byte = c_.ByteOf(codePoint); byte >= 0) {
        if (stage_.passThrough_) {
          std::memcpy(out, in + i, static_cast<size_t>(length));
          out += length;
        } else {
          *out++ = static_cast<char>(byte);
        }
      } else {
        Unmapped(bytes, i, static_cast<size_t>(length), codePoint, &out);
      }
      i += static_cast<size_t>(length);
    }
    next_.Put(std::string_view(out_.get(), static_cast<size_t>(out - out_.get())));
    if (c_.unmappable == Unmappable::kError) position_.Pass(bytes.substr(0, i));
    return i;
  }

  static constexpr char32_t kNoUtf8 = 0xFFFFFFFF;

  // A character the target lacks, or bytes that are no UTF-8 (kNoUtf8).
  void Unmapped(std::string_view bytes, size_t at, size_t length, char32_t codePoint, char** out) {
    switch (c_.unmappable) {
      case Unmappable::kError: {
        next_.Put(std::string_view(out_.get(), static_cast<size_t>(*out - out_.get())));
        const auto [line, column] = position_.Of(bytes, at);
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(bytes[at]));
        throw UnmappableCharacter(codePoint != kNoUtf8 ? "cannot convert " + CodePointText(codePoint) + " to " + c_.to
                                                 : "the byte " + std::string(byte) + " is no UTF-8",
                                  line, column);
      }
      case Unmappable::kDrop:
        break;
      case Unmappable::kReplace:
        *(*out)++ = static_cast<char>(c_.replacement);
        break;
      case Unmappable::kKeep:
        std::memcpy(*out, bytes.data() + at, length);
        *out += length;
        break;
    }
  }

  const FromUtf8Stage& stage_;
  const CharsetConversion& c_;
  Sink& next_;
  std::string held_;  // the first bytes of a character
  platform::BlockBuffer out_;
  size_t room_ = 0;
  Position position_;
};

std::unique_ptr<Sink> FromUtf8Stage::Start(Sink& next) const { return std::make_unique<FromUtf8Sink>(*this, next); }

}  // namespace

std::unique_ptr<Stage> MakeFromUtf8Stage(CharsetConversion conversion) {
  return std::make_unique<FromUtf8Stage>(std::move(conversion), false);
}

std::unique_ptr<Stage> MakeUtf8CheckStage(const std::vector<std::string>& characters, const std::string& to,
                                          Unmappable unmappable, int replacement) {
  CharsetConversion check;
  check.kind = CharsetConversion::Kind::kFromUtf8;
  check.to = to;
  check.unmappable = unmappable;
  check.replacement = replacement;
  check.bytes.assign(0x10000, -1);
  for (char32_t c = 0; c < 0x80; ++c) check.bytes[c] = static_cast<int16_t>(c);
  for (const std::string& character : characters) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(character.data());
    const int length = static_cast<int>(character.size());
    if (length < 2 || SequenceLength(bytes[0]) != length) continue;
    bool whole = true;
    for (int k = 1; k < length; ++k) whole = whole && Continues(bytes[0], k, bytes[k]);
    if (!whole) continue;
    char32_t codePoint = bytes[0] & (0x7F >> length);
    for (int k = 1; k < length; ++k) codePoint = (codePoint << 6) | (bytes[k] & 0x3F);
    if (codePoint < 0x10000) {
      check.bytes[codePoint] = 0;
    } else {
      check.beyond.emplace_back(codePoint, 0);
    }
  }
  return std::make_unique<FromUtf8Stage>(std::move(check), true);
}

}  // namespace xlt
