// The one way xltgen gives up: a Failure carries the message that main writes to
// standard error before it exits with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace xltgen {

/// A reason to stop: the table cannot be made as asked.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace xltgen
