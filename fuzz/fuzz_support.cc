/*
 * Gives the fuzz targets one scratch directory for the whole process and stops them with a
 * readable report when model and real code differ.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_input.h"

namespace fuzzing {

const testing_support::TempDir& ScratchDir() {
  static const testing_support::TempDir dir(/*enter=*/false);
  return dir;
}

std::string Printable(std::string_view text) {
  std::string shown;
  for (unsigned char c : text) {
    // The backslash is escaped too, so an \x41 in a report cannot be literal input text.
    if (c >= 32 && c < 127 && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return shown;
}

void Mismatch(std::string_view what, std::string_view expected, std::string_view actual) {
  std::fprintf(stderr, "MISMATCH in %.*s\n  model: %s\n  real:  %s\n", static_cast<int>(what.size()),
               what.data(), Printable(expected).c_str(), Printable(actual).c_str());
  // libFuzzer takes the abort as a crash and saves the input.
  std::abort();
}

}  // namespace fuzzing
