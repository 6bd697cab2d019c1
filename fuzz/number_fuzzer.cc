// The number conversion against its model: the result is the text's value when the whole
// text is a number, otherwise the position just past the longest beginning of one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/models.h"
#include "platform/number.h"

namespace {

std::string Shown(bool ok, int32_t value, int errorPosition) {
  return ok ? "value " + std::to_string(value) : "error at " + std::to_string(errorPosition);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Texts come from rows of at most 255 characters.
  const std::string_view text(reinterpret_cast<const char*>(data), size < 256 ? size : 256);
  const platform::NumberResult real = platform::ParseNumber(text);
  const models::Number model = models::ParseNumber(text);
  if (real.ok != model.ok || (real.ok ? real.value != model.value
                                      : real.errorPosition != model.errorPosition)) {
    fuzzing::Mismatch(text, Shown(model.ok, model.value, model.errorPosition),
                      Shown(real.ok, real.value, real.errorPosition));
  }
  return 0;
}
