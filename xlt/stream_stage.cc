// One translation over the whole stream. A from-string of one byte changes each of its
// occurrences alone, which is what the byte stage does, only faster.
#include "trbyte/byte_outputs.h"
#include "xlt/stages.h"
#include "xlt/stream_substitution.h"

namespace xlt {
namespace {

class StreamStage : public Stage {
 public:
  StreamStage(std::string from, std::string to) : from_(std::move(from)), to_(std::move(to)) {}
  std::unique_ptr<Sink> Start(Sink& next) const override {
    return std::make_unique<StreamSubstitution>(from_, to_, next);
  }

 private:
  const std::string from_;
  const std::string to_;
};

}  // namespace

std::unique_ptr<Stage> MakeStreamStage(std::string from, std::string to) {
  if (from.size() == 1 && to.size() <= static_cast<size_t>(table::kMaxStringLength)) {
    trbyte::ByteOutputs outputs;
    for (int c = 0; c < 256; ++c) outputs.output[c] = std::string(1, static_cast<char>(c));
    outputs.output[static_cast<unsigned char>(from[0])] = to;
    return MakeByteStage(outputs);
  }
  return std::make_unique<StreamStage>(std::move(from), std::move(to));
}

}  // namespace xlt
