#include "trbyte/translate_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/run.h"
#include "trbyte/block_translator.h"

namespace trbyte {

ByteMap BuildByteMap(const table::TranslationTable& table) {
  ByteMap map;
  for (int c = 0; c < 256; ++c) {
    map.output[c].Clear();
    map.output[c].Append(static_cast<char>(c));
  }
  for (int i = 0; i < table.count; ++i) {
    if (table.from[i].empty()) continue;
    map.output[table.from[i].byte(0)] = table.to[i];
  }
  for (const table::TranslationString& out : map.output) {
    if (out.size() != 1) map.oneToOne = false;
  }
  return map;
}

std::string_view ByteReader::NextBlock() {
  size_t count = 0;
  platform::xCheck(platform::ReadBlock(file_, buffer_, sizeof buffer_, &count));
  return std::string_view(buffer_, count);
}

void ByteWriter::WriteBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == sizeof buffer_) WriteBlock();
    size_t n = std::min(sizeof buffer_ - used_, bytes.size());
    std::memcpy(buffer_ + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

void ByteWriter::WriteBlock() {
  platform::xWriteAll(file_, buffer_, used_);
  used_ = 0;
}

int64_t TranslateBytes(filter::Translation& t) {
  const ByteMap map = BuildByteMap(t.table);
  ByteReader reader(t.source);
  ByteWriter writer(t.destination);
  const BlockTranslator translator(map.output);
  auto translated = std::make_unique<char[]>(BlockTranslator::OutputRoom(4096));
  const bool shuffles = BlockTranslator::Scans().back() == Scan::kShuffles;
  for (std::string_view block = reader.NextBlock(); !block.empty(); block = reader.NextBlock()) {
    const size_t size = shuffles ? translator.Translate<Scan::kShuffles>(block, translated.get())
                                 : translator.Translate<Scan::kVector>(block, translated.get());
    writer.WriteBytes(std::string_view(translated.get(), size));
  }
  writer.Finish();
  platform::xCheck(platform::CloseFile(t.source));
  t.CheckDestinationClosed(platform::CloseFile(t.destination));
  return 0;
}

}  // namespace trbyte
