#include "filter/source_checks.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/file_probe.h"
#include "common/names.h"
#include "common/prompts.h"
#include "platform/byte_vectors.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/run.h"
#include "platform/text_in.h"

namespace filter {
namespace {

using common::WriteLine;

using platform::Bytes16;

// The control codes that a text may hold: a mask of them in a block, or a truth.
template <typename Byte>
auto Allowed(Byte c) {
  return (c == 7) | (c == 9) | (c == 10) | (c == 12) | (c == 13) | (c == 27);
}

// The text test of a stream, a chunk at a time: it fails at a control code other than 7,
// 9, 10, 12, 13 and 27 (Ctrl-Z never reaches here: the text ends before it), or at a line
// longer than 254 characters with its CR LF, where only that pair ends a line. 64 bytes
// are tested and measured at a time, with no branch on the text but whether they hold a
// control code other than CR and LF.
class TextTest {
 public:
  // Takes the next chunk; false once the text has failed.
  bool Take(std::string_view chunk) {
    const char* bytes = chunk.data();
    size_t i = 0;
    Bytes16 forbidden = {};
    for (; i + 64 <= chunk.size(); i += 64) {
      uint64_t feeds = 0, returns = 0;
      Bytes16 controls = {};  // those other than CR and LF, which text holds few of
      auto look = [&](int k) {
        const Bytes16 block = platform::Load16(bytes + i + 16 * k);
        const Bytes16 feed = block == platform::EveryByte('\n');
        const Bytes16 ret = block == platform::EveryByte('\r');
        controls |= (block < platform::EveryByte(32)) & ~feed & ~ret;
        feeds |= uint64_t{platform::HighBits(feed)} << (16 * k);
        returns |= uint64_t{platform::HighBits(ret)} << (16 * k);
      };
      look(0), look(1), look(2), look(3);
      if (platform::HighBits(controls) != 0) {
        for (int k = 0; k < 64; k += 16) {
          const Bytes16 block = platform::Load16(bytes + i + k);
          forbidden |= (block < platform::EveryByte(32)) & ~Allowed(block);
        }
      }
      Ends(i, feeds & (returns << 1 | previousReturn_));
      previousReturn_ = returns >> 63;
    }
    bool clean = platform::HighBits(forbidden) == 0;
    for (; i < chunk.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      clean = clean && !(c < 32 && !Allowed(c));
      Ends(i, c == '\n' && previousReturn_ ? 1 : 0);
      previousReturn_ = c == '\r';
    }
    offset_ += chunk.size();
    return clean && !tooLong_ && offset_ - lineStart_ <= kLongest;
  }

 private:
  static constexpr uint64_t kLongest = 254;

  // The lines that end at the set bits of `ends` (the place of each LF after a CR), from
  // `at` of the chunk: only the first can be long, the others lie within the 64 bytes.
  void Ends(size_t at, uint64_t ends) {
    const uint64_t base = offset_ + at;
    const uint64_t first = base + static_cast<uint64_t>(std::countr_zero(ends)) + 1;
    const uint64_t last = base + 64 - static_cast<uint64_t>(std::countl_zero(ends));
    const bool any = ends != 0;
    tooLong_ = tooLong_ | (any & (first - lineStart_ > kLongest));
    lineStart_ = any ? last : lineStart_;
  }

  uint64_t offset_ = 0;        // of the chunk in the text
  uint64_t lineStart_ = 0;     // where the line now read began
  uint64_t previousReturn_ = 0;  // 1 when the byte before the chunk's next was a CR
  bool tooLong_ = false;
};

[[noreturn]] void BeepAndEnd(const common::Messages& messages) {
  common::Beep(messages);
  platform::EndRun();
}

// Steps shared by both source checks; returns after a successful probe.
void CheckSource(const common::Messages& messages, platform::String255* name,
                 std::string_view consoleRefusal, bool textTest) {
  if (!common::ValidateFileName(messages, *name)) BeepAndEnd(messages);
  if (!common::IsDeviceName(*name)) *name = common::FullLowerCasePath(*name);
  const bool console = platform::DeviceOf(*name) == platform::Device::kCon;
  int code = 0;
  if (common::CanOpenFile(*name, &code)) {
    if (console) {
      WriteLine(messages, *name, " IS UNACCEPTABLE, ", consoleRefusal);
      platform::EndRun();
    }
    if (textTest && !IsTextFile(*name)) {
      WriteLine(messages, "FILE ", *name, " IS NOT A TEXT FILE");
      BeepAndEnd(messages);
    }
    return;
  }
  WriteOpenFailure(messages, "FILE ", *name, code);
  BeepAndEnd(messages);
}

}  // namespace

void WriteOpenFailure(const common::Messages& messages, std::string_view what,
                      std::string_view name, int code) {
  switch (code) {
    case platform::dos::kFileNotFound:
      WriteLine(messages, what, name, " NOT FOUND");
      break;
    case platform::dos::kPathNotFound:
      WriteLine(messages, "PATH ", platform::DirectoryPart(name), " NOT FOUND");
      break;
    case platform::dos::kAccessDenied:
      WriteLine(messages, name, " IS A DIRECTORY");
      break;
    default:
      WriteLine(messages, "FILE ", name, " IS NOT AVAILABLE");
      WriteLine(messages, "SYSTEM RUN-TIME ERROR NUMBER ", code);
      break;
  }
}

void CheckDuplicateNames(const common::Messages& messages, std::string_view source,
                         std::string_view destination, std::string_view table) {
  platform::String255 tableCopy = common::FullLowerCasePath(table);
  if (tableCopy == common::FullLowerCasePath(source) ||
      tableCopy == common::FullLowerCasePath(destination)) {
    WriteLine(messages, "DUPLICATE FILE NAME ", tableCopy);
    platform::EndRun();
  }
}

bool IsTextFile(std::string_view name) {
  char buffer[4096];
  platform::TextIn in;
  if (in.Open(name, buffer) != 0) return true;
  // A forbidden code anywhere, or a line longer than 254 characters counted with its
  // CR LF, fails the test; the scan stops at the first.
  TextTest test;
  bool text = true;
  for (;;) {
    std::string_view chunk;
    platform::xCheck(in.ReadChunk(&chunk));
    if (chunk.empty()) break;
    if (!test.Take(chunk)) {
      text = false;
      break;
    }
  }
  platform::xCheck(in.Close());
  return text;
}

void RefuseTextThatGoesOnAfterItsEnd(const common::Messages& messages, std::string_view source) {
  constexpr char kCtrlZ = 26;
  platform::DosFile file;
  platform::xCheck(platform::OpenForReading(source, &file));
  std::vector<char> buffer(1 << 16);
  bool markSeen = false;
  bool goesOn = false;
  for (;;) {
    size_t got = 0;
    platform::xCheck(platform::ReadBlock(file, buffer.data(), buffer.size(), &got));
    if (got == 0) break;
    if (markSeen) {
      goesOn = true;
      break;
    }
    if (const void* mark = std::memchr(buffer.data(), kCtrlZ, got)) {
      markSeen = true;
      goesOn = static_cast<const char*>(mark) + 1 < buffer.data() + got;
      if (goesOn) break;
    }
  }
  platform::xCheck(platform::CloseFile(file));
  if (!goesOn) return;
  WriteLine(messages, "FILE ", source, " GOES ON AFTER ITS END-OF-FILE MARK, NOT REPLACED");
  BeepAndEnd(messages);
}

void CheckTextSource(const common::Messages& messages, platform::String255* name,
                     std::string_view consoleRefusal) {
  CheckSource(messages, name, consoleRefusal, /*textTest=*/true);
}

void CheckBinarySource(const common::Messages& messages, platform::String255* name,
                       std::string_view consoleRefusal) {
  CheckSource(messages, name, consoleRefusal, /*textTest=*/false);
}

}  // namespace filter
