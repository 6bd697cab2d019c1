#include "trline/substitute.h"

#include <string.h>

#include <algorithm>
#include <cstring>

namespace trline {
namespace {

using platform::String255;

constexpr int kLineCapacity = 255;

bool Contains(const std::array<uint64_t, 4>& set, unsigned char c) {
  return set[c >> 6] >> (c & 63) & 1;
}

void Add(std::array<uint64_t, 4>* set, unsigned char c) { (*set)[c >> 6] |= uint64_t{1} << (c & 63); }

void AddAll(std::array<uint64_t, 4>* set, std::string_view text) {
  for (unsigned char c : text) Add(set, c);
}

const char* FindIn(const char* text, size_t length, std::string_view what) {
  if (what.size() == 1) return static_cast<const char*>(std::memchr(text, what[0], length));
  return static_cast<const char*>(memmem(text, length, what.data(), what.size()));
}

// Builds the replaced line into `out`, keeping its first 255 characters; false when the
// from-string does not occur.
bool Replace(std::string_view from, std::string_view to, std::string_view line, String255* out) {
  const char* text = line.data();
  const char* hit = FindIn(text, line.size(), from);
  if (!hit) return false;
  char result[kLineCapacity];
  size_t used = 0;
  auto append = [&](const char* bytes, size_t n) {
    n = std::min(n, kLineCapacity - used);
    std::memcpy(result + used, bytes, n);
    used += n;
  };
  size_t pos = 0;
  while (hit && used < kLineCapacity) {
    size_t at = static_cast<size_t>(hit - text);
    append(text + pos, at - pos);
    append(to.data(), to.size());
    pos = at + from.size();
    hit = FindIn(text + pos, line.size() - pos, from);
  }
  append(text + pos, line.size() - pos);
  out->Assign(std::string_view(result, used));
  return true;
}

}  // namespace

String255 Substitute(const table::TranslationString& from, const table::TranslationString& to,
                     const String255& line) {
  String255 result = line;
  if (!from.empty()) Replace(from.view(), to.view(), line.view(), &result);
  return result;
}

LineTranslator::LineTranslator(const table::TranslationTable& table) : table_(table) {
  for (int i = 0; i < table.count; ++i) {
    const table::TranslationString& from = table.from[i];
    const table::TranslationString& to = table.to[i];
    if (from.empty()) continue;  // occurs nowhere
    if (from.size() == 1 && to.size() == 1) {
      if (stages_.empty() || !stages_.back().isMap) {
        Stage stage;
        stage.isMap = true;
        for (int c = 0; c < 256; ++c) stage.map[c] = static_cast<uint8_t>(c);
        stages_.push_back(stage);
      }
      // Composing in table order: whatever has become `from` so far becomes `to`.
      Stage& stage = stages_.back();
      for (uint8_t& mapped : stage.map) {
        if (mapped == from.byte(0)) mapped = to.byte(0);
      }
      continue;
    }
    Stage stage;
    stage.index = i;
    stages_.push_back(stage);
  }
}

void LineTranslator::Apply(String255* line) const {
  // The bytes present are worked out only when a translation asks for its first byte,
  // and again only after a byte map has changed the line.
  ByteSet present = {};
  bool presentKnown = false;
  for (const Stage& stage : stages_) {
    if (stage.isMap) {
      unsigned char* bytes = reinterpret_cast<unsigned char*>(line->data());
      for (int i = 0, n = line->size(); i < n; ++i) bytes[i] = stage.map[bytes[i]];
      presentKnown = false;
      continue;
    }
    if (!presentKnown) {
      present = {};
      AddAll(&present, line->view());
      presentKnown = true;
    }
    const table::TranslationString& from = table_.from[stage.index];
    if (!Contains(present, from.byte(0))) continue;
    const table::TranslationString& to = table_.to[stage.index];
    if (Replace(from.view(), to.view(), line->view(), line)) AddAll(&present, to.view());
  }
}

}  // namespace trline
