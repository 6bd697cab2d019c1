// What the tests of xlt's stages hold them against: a sink that keeps the stream, and
// sed's s/FROM/TO/g done the plain way.
#pragma once

#include <string>
#include <string_view>

#include "xlt/sink.h"

namespace xlt_testing {

/// Collects the stream.
class Collect : public xlt::Sink {
 public:
  void Put(std::string_view bytes) override { text += bytes; }
  void End() override { ended = true; }
  std::string text;
  bool ended = false;
};

/// sed's s/from/to/g on the whole text: every occurrence, leftmost first, without overlap.
inline std::string ReplaceEach(const std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  std::string out;
  size_t at = 0;
  for (size_t found; (found = text.find(from, at)) != std::string::npos; at = found + from.size()) {
    out += text.substr(at, found - at) + to;
  }
  return out + text.substr(at);
}

}  // namespace xlt_testing
