// Every translation of a table to each line, by trline's line translator where a line
// and every step of its translation fit its 255 characters, and translation by
// translation over the line held whole where they do not.
#include <cstring>
#include <new>
#include <string>

#include "platform/block_buffer.h"
#include "platform/short_string.h"
#include "platform/vector_paths.h"
#include "trline/byte_map.h"
#include "trline/substitute.h"
#include "xlt/stages.h"

namespace xlt {
namespace {

// Every occurrence of `from` in the text, found left to right without overlap, becomes
// `to`: what trline's Substitute does, on a line of any length.
void ReplaceAll(std::string* text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  const size_t first = text->find(from);
  if (first == std::string::npos) return;
  std::string result(*text, 0, first);
  size_t at = first;
  while (at != std::string::npos) {
    result += to;
    const size_t after = at + from.size();
    at = text->find(from, after);
    result.append(*text, after, (at == std::string::npos ? text->size() : at) - after);
  }
  *text = std::move(result);
}

class LineStage : public Stage {
 public:
  explicit LineStage(const table::TranslationTable& table)
      : table_(table), translator_(table_, path_), mapText_(trline::ByteMap::TextApplierFor(path_)) {
    // A table that is one byte map and leaves CR and LF alone maps a block at once: no
    // byte of a line end changes, and no line grows.
    map_ = translator_.OnlyMap();
    if (map_ != nullptr && !(Keeps(*map_, '\r') && Keeps(*map_, '\n'))) map_ = nullptr;
  }

  std::unique_ptr<Sink> Start(Sink& next) const override;

  // The line's text through the table, appended to *out.
  void TranslateLine(std::string_view text, platform::String255* work, std::string* out) const {
    if (text.size() <= static_cast<size_t>(platform::String255::kCapacity)) {
      work->Assign(text);
      if (!translator_.Apply(work)) {
        out->append(work->view());
        return;
      }
    }
    std::string line(text);
    for (int i = 0; i < table_.count; ++i) ReplaceAll(&line, table_.from[i].view(), table_.to[i].view());
    out->append(line);
  }

  const table::TranslationTable table_;
  const platform::Path path_ = platform::BestPath();
  const trline::LineTranslator translator_;
  const trline::ByteMap* map_;
  const trline::ByteMap::TextApplier mapText_;

 private:
  static bool Keeps(const trline::ByteMap& map, unsigned char c) { return map.to()[c] == c && map.keep()[c]; }
};

class LineSink : public Sink {
 public:
  LineSink(const LineStage& stage, Sink& next) : stage_(stage), next_(next) {}

  void Put(std::string_view bytes) override {
    if (stage_.map_ != nullptr) {
      MapBlock(bytes);
      return;
    }
    if (!pending_.empty()) {
      const size_t end = bytes.find('\n');
      if (end == std::string_view::npos) {
        pending_.append(bytes);
        return;
      }
      pending_.append(bytes.substr(0, end + 1));
      Line(pending_);
      pending_.clear();
      bytes.remove_prefix(end + 1);
    }
    while (!bytes.empty()) {
      const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
      if (lf == nullptr) {
        pending_.assign(bytes);
        break;
      }
      const size_t size = static_cast<size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
      Line(bytes.substr(0, size));
      bytes.remove_prefix(size);
    }
    PassOn();
  }

  void End() override {
    if (!pending_.empty()) Line(pending_);  // a last line without an end stays so
    pending_.clear();
    PassOn();
    next_.End();
  }

 private:
  // A line with its end: the LF, and the CR before it.
  void Line(std::string_view line) {
    size_t text = line.size();
    if (text > 0 && line[text - 1] == '\n') --text;
    if (text > 0 && text < line.size() && line[text - 1] == '\r') --text;
    stage_.TranslateLine(line.substr(0, text), &work_, &out_);
    out_.append(line.substr(text));
  }

  void PassOn() {
    next_.Put(out_);
    out_.clear();
  }

  void MapBlock(std::string_view bytes) {
    const trline::ByteMap& map = *stage_.map_;
    const size_t room = bytes.size() + trline::ByteMap::kTextRoom;
    if (mappedRoom_ < room) {
      mapped_ = platform::NewBlockBuffer(room);
      if (!mapped_) throw std::bad_alloc();
      mappedRoom_ = room;
    }
    // The applier reads past the run it maps, so the bytes that have no such room behind
    // them go one by one.
    const size_t whole = bytes.size() > trline::ByteMap::kTextRoom ? bytes.size() - trline::ByteMap::kTextRoom : 0;
    char* const out = mapped_.get();
    size_t size = stage_.mapText_(map, bytes.data(), whole, out);
    for (const char c : bytes.substr(whole)) {
      const auto byte = static_cast<unsigned char>(c);
      out[size] = static_cast<char>(map.to()[byte]);
      size += map.keep()[byte];
    }
    next_.Put(std::string_view(out, size));
  }

  const LineStage& stage_;
  Sink& next_;
  std::string pending_;  // a line whose end has not come yet
  std::string out_;
  platform::String255 work_;
  platform::BlockBuffer mapped_;  // of a block mapped at once
  size_t mappedRoom_ = 0;
};

std::unique_ptr<Sink> LineStage::Start(Sink& next) const { return std::make_unique<LineSink>(*this, next); }

}  // namespace

std::unique_ptr<Stage> MakeLineStage(const table::TranslationTable& table) {
  return std::make_unique<LineStage>(table);
}

}  // namespace xlt
