// PATH set for the lifetime of an object, for tests of what is found along it.
#pragma once

#include <cstdlib>
#include <string>

namespace testing_support {

class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) {
    if (const char* saved = std::getenv("PATH")) saved_ = saved;
    setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { setenv("PATH", saved_.c_str(), 1); }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  std::string saved_;
};

}  // namespace testing_support
