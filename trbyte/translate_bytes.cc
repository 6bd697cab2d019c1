/*
 * Pumps the source through the block translator straight into the destination's buffer, behind the
 * bytes still waiting to be written. Each Commit must follow a Room call, since it only moves the
 * end past bytes already made at that pointer, and Finish comes last, before the files are closed.
 */
#include "trbyte/translate_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/run.h"
#include "platform/vector_paths.h"
#include "trbyte/block_translator.h"

namespace trbyte {

std::string_view ByteReader::NextBlock() {
  size_t count = 0;
  platform::xCheck(platform::ReadBlock(file_, buffer_, sizeof buffer_, &count));
  return std::string_view(buffer_, count);
}

// Many blocks of room, so that the few bytes left after the written blocks are moved
// to the front only now and then.
ByteWriter::ByteWriter(platform::DosFile& file, size_t room)
    : file_(file), room_(room), capacity_(64 * kBlock + room), buffer_(platform::NewBlockBuffer(capacity_)) {
  if (!buffer_) throw std::bad_alloc();
}

char* ByteWriter::Room() {
  // Commit leaves at most 4096 bytes waiting, so after the move at least 63 * 4096 + room_ bytes
  // are free.
  if (capacity_ - end_ < room_) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  return buffer_.get() + end_;
}

void ByteWriter::Commit(size_t n) {
  end_ += n;
  // A block that is exactly full stays: of 8192 bytes held, one block is written and the other
  // waits for a further byte or for Finish.
  for (; end_ - begin_ > kBlock; begin_ += kBlock) platform::xWriteAll(file_, buffer_.get() + begin_, kBlock);
}

void ByteWriter::Finish() {
  platform::xWriteAll(file_, buffer_.get() + begin_, end_ - begin_);
  begin_ = end_ = 0;
}

int64_t TranslateBytes(filter::TranslationRun& t) {
  const ByteOutputs outputs = BuildByteOutputs(t.table);
  ByteReader reader(t.source);
  ByteWriter writer(t.destination, BlockTranslator::OutputRoom(4096));
  const BlockTranslator translator(outputs.output);
  const platform::Path path = platform::BestPath();
  for (std::string_view block = reader.NextBlock(); !block.empty(); block = reader.NextBlock()) {
    char* const room = writer.Room();
    writer.Commit(translator.Translate(path, block, room));
  }
  writer.Finish();
  platform::xCheck(platform::CloseFile(t.source));
  t.EndUnlessDestinationClosed(platform::CloseFile(t.destination));
  return 0;
}

}  // namespace trbyte
