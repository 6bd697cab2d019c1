// Each byte into its string by trbyte's block translator, in pieces whose translation
// fits the stage's buffer.
#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/block_buffer.h"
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
      : translator_(outputs), errors_(errors), between_(std::move(between)) {}

  std::unique_ptr<Sink> Start(Sink& next) const override;

  const trbyte::BlockTranslator translator_;
  const platform::Path path_ = platform::BestPath();
  // The bytes that stop the stream, and the sets they were to go between, for the
  // message ("from CP437 to ASCII").
  const std::bitset<256> errors_;
  const std::string between_;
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

  // Passes on what comes before the first byte that stops the stream, and stops it there.
  void CheckPiece(std::string_view piece) {
    const auto stops = [this](char c) { return stage_.errors_.test(static_cast<unsigned char>(c)); };
    const auto at = std::find_if(piece.begin(), piece.end(), stops);
    if (at == piece.end()) {
      position_.Pass(piece);
      return;
    }
    const size_t offset = static_cast<size_t>(at - piece.begin());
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

std::pair<uint64_t, uint64_t> Position::Of(std::string_view bytes, size_t at) const {
  const std::string_view before = bytes.substr(0, at);
  const size_t lastEnd = before.rfind('\n');
  const auto ends = static_cast<uint64_t>(std::count(before.begin(), before.end(), '\n'));
  const uint64_t column = lastEnd == std::string_view::npos ? column_ + at + 1 : at - lastEnd;
  return {lines_ + ends + 1, column};
}

void Position::Pass(std::string_view bytes) {
  const size_t lastEnd = bytes.rfind('\n');
  if (lastEnd == std::string_view::npos) {
    column_ += bytes.size();
    return;
  }
  lines_ += static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  column_ = bytes.size() - lastEnd - 1;
}

}  // namespace xlt
