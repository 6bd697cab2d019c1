// Where the bytes of a translation go: to the next translation of the chain, or out.
#pragma once

#include <cstddef>
#include <string_view>

namespace xlt {

/// Takes bytes in order; a stream ends with End.
class Sink {
 public:
  virtual ~Sink() = default;
  /// Takes the next bytes of the stream.
  virtual void Put(std::string_view bytes) = 0;
  /// The stream has ended: whatever is held back goes on, and the end is passed on.
  virtual void End() = 0;
  /// Room to write up to `size` bytes straight into the sink, so that they need not be
  /// copied there; null where it has none to give.
  virtual char* Room(size_t size) {
    (void)size;
    return nullptr;
  }
  /// Takes the first `size` bytes of the room given last as the next bytes of the stream.
  virtual void Commit(size_t size) { (void)size; }
};

}  // namespace xlt
