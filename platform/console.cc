/*
 * Turns standard input into answer lines through one process-wide buffer, which ReadAnswerLine
 * fills and drains and FlushKeyboard empties. Bytes read past a line's end wait there for the next
 * call, so code reading the descriptor directly would miss them.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_error.h"
#include "platform/host_files.h"

namespace platform {
namespace {

// Buffered standard input for answers. A CR that ended a line may be followed by the LF
// of a CR LF pair in the next read; it is dropped then rather than waited for.
struct AnswerBuffer {
  char bytes[512];
  size_t pos = 0;
  size_t length = 0;
  bool atEnd = false;
  bool skipLineFeed = false;
};

AnswerBuffer answers;

}  // namespace

bool HandleIsConsole(int fd, bool* isConsole) {
  *isConsole = false;
  // isatty gives 0 both for a closed descriptor and for a plain file; this call tells them apart.
  if (fcntl(fd, F_GETFD) < 0) return false;
  *isConsole = isatty(fd) == 1;
  return true;
}

void FlushKeyboard() {
  if (isatty(kStandardInput) != 1) return;
  tcflush(kStandardInput, TCIFLUSH);
  answers.pos = answers.length = 0;
  answers.skipLineFeed = false;
}

int ReadAnswerLine(String255* line, bool* inputEnded) {
  line->Clear();
  *inputEnded = false;
  for (;;) {
    if (answers.pos == answers.length) {
      // The end is remembered, not read again. A last line "abc" without a line end is returned
      // first with *inputEnded false; the next call comes here and sets it.
      if (answers.atEnd) {
        *inputEnded = line->empty();
        return 0;
      }
      ssize_t n = Host().Read(kStandardInput, answers.bytes, sizeof answers.bytes);
      if (n < 0) return DosErrorFor(static_cast<int>(-n), HostOp::kRead);
      if (n == 0) {
        answers.atEnd = true;
        *inputEnded = line->empty();
        return 0;
      }
      answers.pos = 0;
      answers.length = static_cast<size_t>(n);
    }
    char c = answers.bytes[answers.pos++];
    // For "A", CR, LF, "B" the second call drops the LF here and returns "B"; after CR CR it
    // returns an empty line.
    if (answers.skipLineFeed) {
      answers.skipLineFeed = false;
      if (c == '\n') continue;
    }
    if (c == '\n') return 0;
    if (c == '\r') {
      answers.skipLineFeed = true;
      return 0;
    }
    line->Append(c);
  }
}

void ResetAnswerInput() { answers = AnswerBuffer(); }

std::string PictureFor(std::string_view cp437, bool terminal) {
  if (!terminal) return std::string(cp437);
  std::string utf8;
  // Unsigned, because a negative char would match none of the cases.
  for (unsigned char c : cp437) {
    switch (c) {
      case 0xAE: utf8 += "\u00AB"; break;  // «
      case 0xB3: utf8 += "\u2502"; break;  // │
      case 0xBC: utf8 += "\u255D"; break;  // ╝
      case 0xC0: utf8 += "\u2514"; break;  // └
      case 0xC4: utf8 += "\u2500"; break;  // ─
      case 0xCD: utf8 += "\u2550"; break;  // ═
      default: utf8 += static_cast<char>(c); break;
    }
  }
  return utf8;
}

}  // namespace platform
