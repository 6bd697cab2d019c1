#include "xlt/stream_substitution.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace xlt {
namespace {

// The first occurrence of the pattern in the text, or npos.
size_t Find(std::string_view text, std::string_view pattern) {
  if (pattern.size() == 1) {
    const void* at = std::memchr(text.data(), pattern[0], text.size());
    return at ? static_cast<size_t>(static_cast<const char*>(at) - text.data()) : std::string_view::npos;
  }
  const void* at = memmem(text.data(), text.size(), pattern.data(), pattern.size());
  return at ? static_cast<size_t>(static_cast<const char*>(at) - text.data()) : std::string_view::npos;
}

}  // namespace

StreamSubstitution::StreamSubstitution(std::string from, std::string to, Sink& next)
    : from_(std::move(from)), to_(std::move(to)), next_(next) {}

void StreamSubstitution::Put(std::string_view bytes) {
  if (from_.empty()) {
    next_.Put(bytes);
    return;
  }
  if (!held_.empty()) {
    // An occurrence that begins among the held-back bytes ends within the first m - 1
    // of the new ones; the first such is the leftmost of the stream from here.
    const size_t m = from_.size();
    std::string joined = std::move(held_);
    held_.clear();
    const size_t held = joined.size();
    joined.append(bytes.substr(0, std::min(bytes.size(), m - 1)));
    if (bytes.size() < m - 1) {  // too short to tell: all of it is the stream from here
      Scan(joined);
      return;
    }
    const size_t at = Find(joined, from_);
    if (at == std::string_view::npos) {
      next_.Put(std::string_view(joined).substr(0, held));
    } else {
      next_.Put(std::string_view(joined).substr(0, at));
      next_.Put(to_);
      bytes.remove_prefix(at + m - held);
    }
  }
  Scan(bytes);
}

void StreamSubstitution::Scan(std::string_view bytes) {
  for (size_t at; (at = Find(bytes, from_)) != std::string_view::npos;) {
    next_.Put(bytes.substr(0, at));
    next_.Put(to_);
    bytes.remove_prefix(at + from_.size());
  }
  // The longest end of the bytes that begins the from-string waits for what follows.
  size_t keep = std::min(bytes.size(), from_.size() - 1);
  while (keep > 0 && bytes.substr(bytes.size() - keep) != std::string_view(from_).substr(0, keep)) {
    --keep;
  }
  next_.Put(bytes.substr(0, bytes.size() - keep));
  held_.assign(bytes.substr(bytes.size() - keep));
}

void StreamSubstitution::End() {
  next_.Put(held_);
  held_.clear();
  next_.End();
}

}  // namespace xlt
