// The console: the standard handles, the terminal test, the keyboard flush, line input for
// answers, and the CP437 pictures shown in UTF-8 on a terminal.
#pragma once

#include <string>
#include <string_view>

#include "platform/short_string.h"

namespace platform {

/// The standard descriptors. The console proper, apart from standard output, is standard
/// error.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kConsoleOutput = 2;

/// The DOS device-information request for a handle: false when the handle is closed or
/// invalid; otherwise *isConsole tells whether it is the console (a terminal).
bool HandleIsConsole(int fd, bool* isConsole);

/// Discards the keys typed ahead on a terminal, including those already buffered for
/// ReadAnswerLine; does nothing when standard input is not a terminal.
void FlushKeyboard();

/// Reads one answer line from standard input; a line ends at LF, CR LF or CR. Keeps its
/// first 255 bytes and skips the rest; at the end of the input the line is empty and
/// *inputEnded is set.
int ReadAnswerLine(String255* line, bool* inputEnded);

/// Forgets what was read ahead of standard input and that it had ended (tests that feed
/// several inputs through a fake host).
void ResetAnswerInput();

/// The text of a CP437 picture as it should appear on the handle: its UTF-8 form on a
/// terminal, the CP437 bytes themselves anywhere else.
std::string PictureFor(std::string_view cp437, bool terminal);

}  // namespace platform
