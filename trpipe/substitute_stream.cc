#include "trpipe/substitute_stream.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "platform/block_buffer.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/run.h"
#include "trpipe/byte_vectors.h"
#include "trpipe/candidate_scan.h"

namespace trpipe {
namespace {

constexpr char kCtrlZ = 26;
constexpr size_t kInputBlock = 256 * 1024;
constexpr size_t kOutputBlock = 2 * kInputBlock;  // one write per block for modest growth

// Room that the engine makes before each step: a to-string (127 bytes) or the bytes of a
// failed match (126), either stored as a block of at least 16.
constexpr size_t kStepRoom = 256;
// The input and the room for one chunk of the byte replacement: 64 bytes that may all be
// replaced by 16, and the block stores that reach past them.
constexpr size_t kChunk = 64;
constexpr size_t kChunkInput = 2 * kChunk;
constexpr size_t kChunkRoom = kChunk * 16 + 2 * kChunk;
static_assert(ByteOutput::kMinimumCapacity >= 2 * kChunkRoom);
// Unchanged runs at least this long go out from the input block itself: a gathered write
// takes them from there, so they are not copied into the output on the way.
constexpr size_t kReferredRun = 1024;
static_assert(ByteOutput::kMinimumCapacity >= kReferredRun);


// Standard output under the I/O check.
class StandardOutput : public ByteOutput {
 public:
  explicit StandardOutput(std::span<char> buffer)
      : ByteOutput(buffer), file_(platform::DosFile::Standard(platform::kStandardOutput)) {}

 protected:
  void Pass(std::span<const std::string_view> pieces) override {
    platform::xWriteAllGathered(file_, pieces);
  }

 private:
  platform::DosFile file_;
};

}  // namespace

ByteOutput::ByteOutput(std::span<char> buffer) : buffer_(buffer.data()), capacity_(buffer.size()) {
  assert(capacity_ >= kMinimumCapacity);
}

void ByteOutput::EndBufferedPiece() {
  if (used_ == pieceStart_) return;
  pieces_[pieceCount_++] = std::string_view(buffer_ + pieceStart_, used_ - pieceStart_);
  pieceStart_ = used_;
}

void ByteOutput::Flush() {
  EndBufferedPiece();
  if (pieceCount_ == 0) return;
  const size_t count = pieceCount_;
  pieceCount_ = 0;
  used_ = 0;
  pieceStart_ = 0;
  Pass(std::span<const std::string_view>(pieces_, count));
}

void ByteOutput::Refer(const char* bytes, size_t count) {
  if (count == 0) return;
  // This call may add two pieces, and Flush one more for the bytes written after it.
  if (pieceCount_ + 3 > kMaxPieces) Flush();
  EndBufferedPiece();
  pieces_[pieceCount_++] = std::string_view(bytes, count);
}

namespace {

// Where the engine writes: straight into the output's free space, handed back when more
// room is needed and when the engine leaves.
struct Cursor {
  explicit Cursor(ByteOutput& output) : out(output) { Take(); }
  ~Cursor() { out.MarkWritten(at); }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  /// Makes room for at least the given count of bytes.
  void MakeRoom(size_t room = kStepRoom) {
    if (static_cast<size_t>(limit - at) >= room) return;
    out.MarkWritten(at);
    out.Flush();
    Take();
  }
  void Put(const char* bytes, size_t count) {
    if (count > 0) std::memcpy(at, bytes, count);
    at += count;
  }
  /// Appends a run of input: a long one by reference, a short one copied.
  void PutRun(const char* bytes, size_t count) {
    if (count >= kReferredRun) {
      out.MarkWritten(at);
      out.Refer(bytes, count);
      Take();
    } else {
      MakeRoom(count);
      Put(bytes, count);
    }
  }
  void Take() {
    std::span<char> space = out.FreeSpace();
    at = space.data();
    limit = at + space.size();
  }

  ByteOutput& out;
  char* at;
  char* limit;
};

void Copy64(char* to, const char* from) { std::memcpy(to, from, kChunk); }

}  // namespace

StreamSubstitution::StreamSubstitution(const CodeString& from, const CodeString& to, platform::Path path)
    : path_(path) {
  for (int i = 0; i < from.count; ++i) from_[fromCount_++] = static_cast<char>(from.codes[i]);
  for (int i = 0; i < to.count; ++i) {
    if (to.codes[i] != -1) to_[toCount_++] = static_cast<char>(to.codes[i]);
  }
}

void StreamSubstitution::FeedToEmptyFrom(std::string_view input, ByteOutput& output) {
  // Every byte is a complete match of nothing: the byte, then the to-string.
  Cursor out(output);
  for (char c : input) {
    out.MakeRoom();
    *out.at++ = c;
    out.Put(to_, toCount_);
  }
}

// A one-byte from-string with a short to-string, 64 bytes at a time: the chunk is stored
// whole, and at each replaced byte the to-string is stored and the rest of the chunk
// stored again behind it. The count of replacements in a chunk is the only branch that
// depends on the data. Returns where the input is left for the byte-wise scan.
const char* StreamSubstitution::ReplaceBytesInChunks(const char* p, const char* const end,
                                                     ByteOutput& output) {
  Cursor out(output);
  const Bytes16 codes[3] = {EveryByte(from_[0])};
  const size_t toCount = toCount_;
  const ptrdiff_t growth = static_cast<ptrdiff_t>(toCount) - 1;
  char to[16];
  std::memcpy(to, to_, 16);
  while (static_cast<size_t>(end - p) >= kChunkInput) {
    out.MakeRoom(kChunkRoom);
    uint64_t hits = StartsIn64<1>(p, codes);
    Copy64(out.at, p);
    char* at = out.at;
    while (hits != 0) {
      const size_t k = static_cast<size_t>(std::countr_zero(hits));
      hits &= hits - 1;
      char* replaced = at + k;
      std::memcpy(replaced, to, 16);
      Copy64(replaced + toCount, p + k + 1);
      at += growth;
    }
    out.at = at + kChunk;
    p += kChunk;
  }
  return p;
}

namespace {

// Copies the input from p up to the next candidate and leaves p there; false when the
// piece ends first.
template <int kWidth>
inline bool CopyToCandidate(const char*& p, const char* const end, Cursor& out,
                            CandidateFinder find, const CandidateCodes& codes) {
  const char* const run = p;
  bool found = find(&p, end, codes);
  if (!found) {
    // The last bytes, too few for the finder; here the second code is tested.
    auto startsHere = [&](const char* at) {
      return *at == codes.first && (kWidth == 1 || at + 1 == end || at[1] == codes.second);
    };
    while (p < end && !startsHere(p)) ++p;
    found = p < end;
  }
  out.PutRun(run, static_cast<size_t>(p - run));
  return found;
}

}  // namespace

// The input goes out unchanged up to the next candidate. Where the first from-code is
// not followed by the second, its match fails at once and matching goes on with the next
// byte, as for any other byte, so only candidates need a look. Where the first two match
// and the third does not, the match fails at the third byte and the second one is never
// tried as a start: when the second from-code differs from the first, it could not start
// one anyway, and the scan may test the first and the third byte instead (kWidth 3),
// which rules out more places in words; else it tests the first two. At a candidate the
// input is compared with the rest of the from-string. A mismatch gives the matched bytes
// up unchanged, and the scan goes on at the mismatching byte, which only the first
// from-code can claim: a match that began inside the failed one is never looked for.
// The end of the piece leaves a match pending, with only its length kept.
template <int kWidth>
void StreamSubstitution::Scan(const char* p, const char* const end, ByteOutput& output) {
  constexpr bool kOneByteFrom = kWidth == 1;
  Cursor out(output);
  // Locals, since every byte stored through the cursor might otherwise alias a member.
  const size_t count = fromCount_;
  const size_t toCount = toCount_;
  const char second = kOneByteFrom ? 0 : from_[1];
  const char third = kWidth == 3 ? from_[2] : 0;
  const CandidateCodes codes = {from_[0], second, third};
  const CandidateFinder find = CandidateFinderFor(path_, kWidth);
  auto writeTo = [&] {
    if (toCount <= 16) {
      std::memcpy(out.at, to_, 16);  // the padding makes one fixed-size copy
      out.at += toCount;
    } else {
      out.Put(to_, toCount);
    }
  };

  if (size_t matched = matched_; matched > 0) {
    while (matched < count && p < end && *p == from_[matched]) {
      ++matched;
      ++p;
    }
    if (matched < count && p == end) {
      matched_ = matched;  // still pending
      return;
    }
    out.MakeRoom();
    if (matched == count) {
      writeTo();
    } else {
      out.Put(from_, matched);
    }
    matched_ = 0;
  }

  while (CopyToCandidate<kWidth>(p, end, out, find, codes)) {
    out.MakeRoom();
    if constexpr (kOneByteFrom) {
      ++p;
    } else {
      size_t j = 1;
      while (j < count && p + j < end && p[j] == from_[j]) ++j;
      if (j < count && p + j == end) {
        matched_ = j;
        return;
      }
      if (j < count) {
        // The matched bytes are the from-string's first j; a short run is copied as one
        // fixed-size block.
        if (j <= 16) {
          std::memcpy(out.at, from_, 16);
          out.at += j;
        } else {
          out.Put(from_, j);
        }
        p += j;
        continue;
      }
      p += count;
    }
    writeTo();
  }
}

void StreamSubstitution::Feed(std::string_view input, ByteOutput& output) {
  const char* p = input.data();
  const char* end = p + input.size();
  if (fromCount_ == 0) {
    FeedToEmptyFrom(input, output);
  } else if (fromCount_ == 1) {
    // The chunks are searched in 16-byte vectors: the plain path takes the scan alone.
    if (toCount_ <= 16 && path_ != platform::Path::kPlain) p = ReplaceBytesInChunks(p, end, output);
    Scan<1>(p, end, output);
  } else if (fromCount_ >= 3 && from_[1] != from_[0]) {
    Scan<3>(p, end, output);
  } else {
    Scan<2>(p, end, output);
  }
  if (output.HasReferences()) output.Flush();
}

void StreamSubstitution::Finish(ByteOutput& output) {
  Cursor out(output);
  out.MakeRoom();
  out.Put(from_, matched_);
  matched_ = 0;
}

void SubstituteStream(const CodeString& from, const CodeString& to) {
  alignas(platform::kBlockBufferAlignment) static char input[kInputBlock];
  alignas(platform::kBlockBufferAlignment) static char output[kOutputBlock];
  platform::DosFile in = platform::DosFile::Standard(platform::kStandardInput);
  StandardOutput out(output);
  StreamSubstitution substitution(from, to, platform::BestPath());
  for (bool textEnded = false; !textEnded;) {
    size_t got = 0;
    platform::xCheck(platform::ReadBlock(in, input, sizeof input, &got));
    if (got == 0) break;
    // The text ends before its first Ctrl-Z; nothing behind it is used.
    if (const void* z = std::memchr(input, kCtrlZ, got)) {
      got = static_cast<size_t>(static_cast<const char*>(z) - input);
      textEnded = true;
    }
    substitution.Feed(std::string_view(input, got), out);
    // Whatever this block produced goes out now, so a slow producer's data streams.
    out.Flush();
  }
  substitution.Finish(out);
  out.Flush();
}

}  // namespace trpipe
