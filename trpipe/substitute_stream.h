// The stream engine: standard input copied to standard output with every occurrence of
// the from-string replaced by the to-string, in one forward pass with no look-back.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/vector_paths.h"
#include "trpipe/code_string.h"

namespace trpipe {

/// Where substituted bytes go: a buffer for the bytes the engine makes, and references to
/// long runs of input that go out unchanged, passed on together in pieces.
class ByteOutput {
 public:
  /// The smallest buffer: room for the largest piece the engine writes at once.
  static constexpr size_t kMinimumCapacity = 4096;

  /// An output through the buffer, which must hold at least kMinimumCapacity bytes.
  explicit ByteOutput(std::span<char> buffer);
  virtual ~ByteOutput() = default;
  ByteOutput(const ByteOutput&) = delete;
  ByteOutput& operator=(const ByteOutput&) = delete;

  /// Passes everything written and referred to so far on.
  void Flush();

  /// The free part of the buffer, which a writer fills from its start.
  std::span<char> FreeSpace() const { return {buffer_ + used_, capacity_ - used_}; }
  /// Takes the free space up to end as written.
  void MarkWritten(const char* end) { used_ = static_cast<size_t>(end - buffer_); }

  /// Appends count bytes where they stand instead of copying them; they must stay as they
  /// are until the next Flush. May flush, which empties the buffer.
  void Refer(const char* bytes, size_t count);
  /// Whether a Flush is owed to bytes that were referred to.
  bool HasReferences() const { return pieceCount_ > 0; }

 protected:
  /// Takes the output since the last flush, in order, in at most kMaxPieces pieces.
  virtual void Pass(std::span<const std::string_view> pieces) = 0;

  /// The most pieces one Pass is given: as many as one gathered write takes.
  static constexpr size_t kMaxPieces = 1024;

 private:
  // Makes the bytes written since the last piece a piece of their own.
  void EndBufferedPiece();

  char* buffer_;
  size_t capacity_;
  size_t used_ = 0;
  size_t pieceStart_ = 0;  // where the written bytes not yet in a piece begin
  // Pieces are made only when bytes are referred to, and passed on by the next Flush.
  std::string_view pieces_[kMaxPieces];
  size_t pieceCount_ = 0;
};

/// The matcher of one translation over input given in pieces. Only the count of matched
/// from-string bytes is kept between pieces: the bytes of a partial match are always the
/// from-string's first ones.
class StreamSubstitution {
 public:
  /// A matcher with no match in progress, on the path; -1 codes of the to-string write
  /// nothing.
  StreamSubstitution(const CodeString& from, const CodeString& to, platform::Path path);
  /// Substitutes a piece of input into out. Long unchanged runs are referred to, and
  /// passed on before Feed returns, so the input may change afterwards.
  void Feed(std::string_view input, ByteOutput& out);
  /// Ends the input: the bytes of an unfinished match go out unchanged.
  void Finish(ByteOutput& out);

 private:
  void FeedToEmptyFrom(std::string_view input, ByteOutput& out);
  // kWidth: how many leading from-codes the scan for candidates tests (1 to 3).
  template <int kWidth>
  void Scan(const char* p, const char* end, ByteOutput& out);
  const char* ReplaceBytesInChunks(const char* p, const char* end, ByteOutput& out);

  char from_[kMaxCodes];
  size_t fromCount_ = 0;
  // The to-string's bytes without its -1 codes, padded so that a short one can be copied
  // as one fixed-size block.
  char to_[kMaxCodes + 16] = {};
  size_t toCount_ = 0;
  size_t matched_ = 0;
  platform::Path path_;
};

/// Copies standard input, up to its end or its first Ctrl-Z, to standard output with the
/// substitution; the output is passed on after each block read. A failed read or write is
/// the run-time error stop.
void SubstituteStream(const CodeString& from, const CodeString& to);

}  // namespace trpipe
