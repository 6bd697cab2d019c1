// The message stream: where a program writes its messages, and whether a failed write
// there stops the run. Messages are composed of pieces written in turn:
//   WriteLine(messages, "FILE ", name, " NOT FOUND");
#pragma once

#include <charconv>
#include <concepts>
#include <string_view>

#include "platform/run.h"
#include "platform/short_string.h"
#include "platform/text_out.h"

namespace common {

/// A whole number in decimal, with "-" when negative.
template <std::integral I>
  requires(!std::same_as<I, char> && !std::same_as<I, bool>)
platform::ShortString<20> Decimal(I value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return platform::ShortString<20>(std::string_view(digits, static_cast<size_t>(end - digits)));
}

/// Whether a failed write on a message stream is the run-time error stop.
enum class IoCheck { kOn, kOff };

/// A program's message stream: standard output under the I/O check in trline and trbyte,
/// the console with failures ignored in trpipe.
class Messages {
 public:
  Messages(platform::TextOut& out, IoCheck check) : out_(&out), check_(check) {}

  /// The same stream with failures ignored, for the texts written without the I/O check.
  Messages Unchecked() const { return Messages(*out_, IoCheck::kOff); }
  platform::TextOut& stream() const { return *out_; }
  bool checked() const { return check_ == IoCheck::kOn; }

  /// Writes one piece, applying the stream's I/O check.
  void Put(std::string_view text, const platform::CodeLocation& where) const {
    Apply(out_->Write(text), where);
  }
  template <int N>
  void Put(const platform::ShortString<N>& text, const platform::CodeLocation& where) const {
    Put(text.view(), where);
  }
  void Put(const char* text, const platform::CodeLocation& where) const {
    Put(std::string_view(text), where);
  }
  void Put(char c, const platform::CodeLocation& where) const { Apply(out_->Write(c), where); }
  /// Integers are written in decimal, with "-" when negative.
  template <std::integral I>
    requires(!std::same_as<I, char> && !std::same_as<I, bool>)
  void Put(I value, const platform::CodeLocation& where) const {
    Put(Decimal(value), where);
  }
  /// Ends the line with CR LF.
  void EndLine(const platform::CodeLocation& where) const { Apply(out_->EndLine(), where); }
  /// Passes everything written on at once.
  void Flush(const platform::CodeLocation& where) const { Apply(out_->Flush(), where); }

 private:
  void Apply(int result, const platform::CodeLocation& where) const {
    if (check_ == IoCheck::kOn) platform::xCheck(result, where);
  }

  platform::TextOut* out_;
  IoCheck check_;
};

/// Writes the pieces in turn, without ending the line.
template <typename... Pieces>
struct Write {
  Write(const Messages& to, const Pieces&... pieces,
        platform::CodeLocation where = platform::CodeLocation::Here()) {
    (to.Put(pieces, where), ...);
  }
};
template <typename... Pieces>
Write(const Messages&, const Pieces&...) -> Write<Pieces...>;

/// Writes the pieces in turn and ends the line.
template <typename... Pieces>
struct WriteLine {
  WriteLine(const Messages& to, const Pieces&... pieces,
            platform::CodeLocation where = platform::CodeLocation::Here()) {
    (to.Put(pieces, where), ...);
    to.EndLine(where);
  }
};
template <typename... Pieces>
WriteLine(const Messages&, const Pieces&...) -> WriteLine<Pieces...>;

/// Ends the line (an empty line when nothing was written on it). A one-argument
/// WriteLine(messages) would declare a variable, so empty lines use this.
inline void EndLine(const Messages& to,
                    platform::CodeLocation where = platform::CodeLocation::Here()) {
  to.EndLine(where);
}

/// Passes the stream's text on at once (before a question, a pause or a beep is heard).
inline void FlushMessages(const Messages& to,
                          platform::CodeLocation where = platform::CodeLocation::Here()) {
  to.Flush(where);
}

}  // namespace common
