// Each byte into its string by trbyte's block translator, in pieces whose translation
// fits the stage's buffer.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <new>

#include "platform/block_buffer.h"
#include "platform/byte_vectors.h"
#include "platform/vector_paths.h"
#include "trbyte/block_translator.h"
#include "xlt/stages.h"

namespace xlt {
namespace {

// What the translator takes at once: a whole block as the run reads it, so that its
// translation goes out in one write (its buffer, at most 25 bytes a byte, is 3.2 MB, of
// which only the pages written are ever touched).
constexpr size_t kPiece = 128 * 1024;

class ByteStage : public Stage {
 public:
  ByteStage(const std::array<table::TranslationString, 256>& outputs, std::bitset<256> errors,
            std::string between)
      : translator_(outputs), errors_(errors), errorsAreHigh_(LowHalf(errors).none()),
        between_(std::move(between)) {}

  std::unique_ptr<Sink> Start(Sink& next) const override;

  const trbyte::BlockTranslator translator_;
  const platform::Path path_ = platform::BestPath();
  // The bytes that stop the stream, and the sets they were to go between, for the
  // message ("from CP437 to ASCII").
  const std::bitset<256> errors_;
  // Only bytes from 128 up stop it, as where the two sets share ASCII.
  const bool errorsAreHigh_;
  const std::string between_;

 private:
  static std::bitset<256> LowHalf(std::bitset<256> bytes) { return bytes << 128 >> 128; }
};

class ByteSink : public Sink {
 public:
  ByteSink(const ByteStage& stage, Sink& next) : stage_(stage), next_(next) {}

  void Put(std::string_view bytes) override {
    while (!bytes.empty()) {
      std::string_view piece = bytes.substr(0, kPiece);
      if (stage_.errors_.any()) CheckPiece(piece);
      Translate(piece);
      bytes.remove_prefix(piece.size());
    }
  }

  void End() override { next_.End(); }

 private:
  // The translation goes straight into the next sink where it has the room, else
  // through a buffer of this sink's.
  void Translate(std::string_view piece) {
    const trbyte::BlockTranslator& translator = stage_.translator_;
    const size_t room = translator.OutputRoomFor(piece.size());
    if (char* out = next_.Room(room)) {
      next_.Commit(translator.Translate(stage_.path_, piece, out));
      return;
    }
    if (!out_) {
      out_ = platform::NewBlockBuffer(translator.OutputRoomFor(kPiece));
      if (!out_) throw std::bad_alloc();
    }
    next_.Put(std::string_view(out_.get(), translator.Translate(stage_.path_, piece, out_.get())));
  }

  // Where the first byte that stops the stream stands in the piece, or its size. Where
  // only bytes from 128 up stop it, 64 bytes without one are passed over at once.
  size_t FirstStop(std::string_view piece) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    size_t at = 0;
    if (stage_.errorsAreHigh_) {
      for (; at + 64 <= piece.size(); at += 64) {
        for (uint64_t high = platform::HighBits64(bytes + at); high != 0; high &= high - 1) {
          const size_t stop = at + static_cast<size_t>(std::countr_zero(high));
          if (stage_.errors_.test(bytes[stop])) return stop;
        }
      }
    }
    while (at < piece.size() && !stage_.errors_.test(bytes[at])) ++at;
    return at;
  }

  // Passes on what comes before the first byte that stops the stream, and stops it there.
  void CheckPiece(std::string_view piece) {
    const size_t offset = FirstStop(piece);
    if (offset == piece.size()) {
      position_.Pass(piece);
      return;
    }
    const auto at = piece.begin() + static_cast<std::ptrdiff_t>(offset);
    Translate(piece.substr(0, offset));
    const auto [line, column] = position_.Of(piece, offset);
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(*at));
    throw UnmappableCharacter("cannot convert the byte " + std::string(code) + " " + stage_.between_,
                              line, column);
  }

  const ByteStage& stage_;
  Sink& next_;
  platform::BlockBuffer out_;  // made when the next sink has no room to give
  Position position_;
};

std::unique_ptr<Sink> ByteStage::Start(Sink& next) const {
  return std::make_unique<ByteSink>(*this, next);
}

}  // namespace

std::unique_ptr<Stage> MakeByteStage(const trbyte::ByteOutputs& outputs) {
  return std::make_unique<ByteStage>(outputs.output, std::bitset<256>(), std::string());
}

std::unique_ptr<Stage> MakeByteStage(const CharsetConversion& conversion) {
  std::array<table::TranslationString, 256> outputs;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string& output = conversion.output[byte];
    if (output.size() > static_cast<size_t>(table::kMaxStringLength)) {
      throw ConversionRefused("a character of " + conversion.from + " becomes more than " +
                              std::to_string(table::kMaxStringLength) + " bytes of " +
                              conversion.to);
    }
    outputs[byte].Assign(output);
  }
  return std::make_unique<ByteStage>(outputs, conversion.unmapped,
                                     "from " + conversion.from + " to " + conversion.to);
}

}  // namespace xlt
