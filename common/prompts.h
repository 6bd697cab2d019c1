// The console dialogue: the beep, the yes/no question and the pause. Answers are whole
// lines from standard input, read after the keys typed ahead have been discarded.
#pragma once

#include <string_view>

#include "common/messages.h"

namespace common {

/// The bell on the message stream, passed on at once.
void Beep(const Messages& messages);

/// Discards the keys typed ahead on a terminal (nothing for redirected input).
void FlushKeyboard();

/// Asks the question with the tail for its default answer (" (N,y)? " for N) and returns
/// true for yes; refused answers beep and ask again. The caller flushes the keyboard.
bool AskYesNo(const Messages& messages, std::string_view question, char defaultAnswer);

/// Writes the pause prompt and waits for a line.
void PauseForEnter(const Messages& messages);

}  // namespace common
