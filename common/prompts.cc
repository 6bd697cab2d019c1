/*
 * Runs the console dialogue: each prompt is written and flushed before a whole line is read, so
 * the user sees it while the program waits. A failed read is the run-time error stop.
 */
#include "common/prompts.h"

#include "platform/ascii_case.h"
#include "platform/console.h"
#include "platform/run.h"
#include "platform/short_string.h"

namespace common {
namespace {

constexpr std::string_view kPausePrompt = "To continue: press ";
// The Enter key in code page 437: « ═ ╝.
constexpr std::string_view kEnterKeyPicture = "\xAE\xCD\xBC";

// The capital letter marks the default. Any other default gets two small letters, and an empty
// line is then refused.
std::string_view TailFor(char defaultAnswer) {
  switch (defaultAnswer) {
    case 'Y':
      return " (n,Y)? ";
    case 'N':
      return " (N,y)? ";
    default:
      return " (n,y)? ";
  }
}

}  // namespace

void Beep(const Messages& messages) {
  Write(messages, '\a');
  FlushMessages(messages);
}

void FlushKeyboard() { platform::FlushKeyboard(); }

bool AskYesNo(const Messages& messages, std::string_view question, char defaultAnswer) {
  defaultAnswer = platform::UpperChar(defaultAnswer);
  platform::String255 prompt(question);
  prompt.Append(TailFor(defaultAnswer));
  for (;;) {
    Write(messages, prompt);
    FlushMessages(messages);
    platform::String255 answer;
    bool inputEnded = false;
    platform::xCheck(platform::ReadAnswerLine(&answer, &inputEnded));
    if (answer.empty()) answer.Append(defaultAnswer);
    answer[0] = platform::UpperChar(answer[0]);
    // The whole line must match: "yes" becomes "Yes" and is refused.
    if (answer == "Y") return true;
    if (answer == "N") return false;
    Beep(messages);
    // With the input used up every further answer would be refused the same way.
    if (inputEnded) platform::EndRun();
  }
}

void PauseForEnter(const Messages& messages) {
  // An Enter typed ahead on a terminal would otherwise end the pause at once.
  FlushKeyboard();
  Write(messages, kPausePrompt,
        platform::PictureFor(kEnterKeyPicture, messages.stream().isTerminal()));
  FlushMessages(messages);
  platform::String255 ignored;
  bool inputEnded = false;
  // The end of the input ends the pause just as a line does.
  platform::xCheck(platform::ReadAnswerLine(&ignored, &inputEnded));
}

}  // namespace common
