// trpipe's stream engine against the numbered steps of the model, the input fed in
// pieces of the sizes the fuzz input chooses, through an output buffer of its choosing, on
// every path this processor has.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/alphabet.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/models.h"
#include "platform/vector_paths.h"
#include "tests/support/string_output.h"
#include "trpipe/substitute_stream.h"

namespace {

using testing_support::StringOutput;

// A string length: mostly short, now and then up to the 127 codes a string holds.
size_t Length(fuzzing::FuzzInput& input) {
  uint8_t n = input.Byte();
  return n < 224 ? n % 6 : n % 128;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzInput input(data, size);
  const fuzzing::Alphabet alphabet(input);
  trpipe::CodeString from, to;
  std::vector<int> fromCodes, toCodes;
  for (size_t n = Length(input); fromCodes.size() < n;) {
    fromCodes.push_back(static_cast<unsigned char>(alphabet.Letter(input.Byte())));
  }
  for (size_t n = Length(input); toCodes.size() < n;) {
    uint8_t raw = input.Byte();
    toCodes.push_back(raw % 7 == 6 ? -1 : static_cast<unsigned char>(alphabet.Letter(raw)));
  }
  for (int code : fromCodes) from.codes[from.count++] = static_cast<int16_t>(code);
  for (int code : toCodes) to.codes[to.count++] = static_cast<int16_t>(code);

  std::vector<size_t> pieces;
  for (size_t n = 1 + input.Below(6); pieces.size() < n;) {
    pieces.push_back(1 + (input.Byte() & 1 ? input.Below(40000) : input.Below(200)));
  }
  const size_t capacity = trpipe::ByteOutput::kMinimumCapacity + input.Below(5000);
  // A short input repeated, so that the long runs of a block are fuzzed as well.
  const size_t repeats = 1 + input.Below(16);
  const std::string unit = alphabet.Spell(input.Rest());
  std::string stream;
  for (size_t i = 0; i < repeats; ++i) stream += unit;

  const std::string expected = models::SubstituteStreamBySteps(fromCodes, toCodes, stream);
  for (platform::Path path : platform::Paths()) {
    StringOutput out(capacity);
    trpipe::StreamSubstitution substitution(from, to, path);
    std::string_view rest = stream;
    for (size_t i = 0; !rest.empty(); i = std::min(i + 1, pieces.size() - 1)) {
      size_t n = std::min(pieces[i], rest.size());
      substitution.Feed(rest.substr(0, n), out);
      rest.remove_prefix(n);
    }
    substitution.Finish(out);
    out.Flush();
    if (out.text != expected) {
      fuzzing::Mismatch(std::string("SubstituteStream on the path ") + platform::PathName(path), expected, out.text);
    }
  }
  return 0;
}
