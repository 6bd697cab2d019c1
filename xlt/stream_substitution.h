// One translation over a whole stream, as sed's s/FROM/TO/g finds its occurrences:
// leftmost first and without overlap, across the ends of the blocks the stream comes in.
#pragma once

#include <string>
#include <string_view>

#include "xlt/sink.h"

namespace xlt {

/// Puts `to` in the place of every occurrence of `from` in the stream and passes the
/// result on. Bytes at the end of a block that may begin an occurrence are held back
/// until the next block tells; an empty from-string matches nothing.
class StreamSubstitution : public Sink {
 public:
  StreamSubstitution(std::string from, std::string to, Sink& next);

  void Put(std::string_view bytes) override;
  void End() override;

 private:
  // Translates bytes that hold no held-back part, holding back a tail that begins `from`.
  void Scan(std::string_view bytes);

  std::string from_;
  std::string to_;
  Sink& next_;
  std::string held_;  // a proper beginning of from_, from the end of the last block
};

}  // namespace xlt
