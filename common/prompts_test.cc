/*
 * Feeds scripted lines to the question and the pause and compares the answers and the exact text
 * shown, bells included.
 */
#include "common/prompts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/run.h"
#include "tests/support/captured_messages.h"

using testing_support::CapturedMessages;
using testing_support::ScriptedInput;

TEST(AskYesNo, TakesOneLetterAndTheDefaultForAnEmptyLine) {
  // Each refused line adds a bell and the question again. A "y" after a space is refused just like
  // "yes" and "maybe", so the seventh case shows four questions and three bells.
  struct Case {
    std::string input;
    char defaultAnswer;
    bool answer;
    std::string shown;
  } cases[] = {
      {"\n", 'N', false, "OVERWRITE (N,y)? "},
      {"y\n", 'N', true, "OVERWRITE (N,y)? "},
      {"Y\r\n", 'N', true, "OVERWRITE (N,y)? "},
      {"n\r", 'N', false, "OVERWRITE (N,y)? "},
      {"", 'N', false, "OVERWRITE (N,y)? "},  // the end of the input answers the default
      {"\n", 'y', true, "OVERWRITE (n,Y)? "},
      {"yes\n y\nmaybe\nN\n", 'N', false,
       "OVERWRITE (N,y)? \aOVERWRITE (N,y)? \aOVERWRITE (N,y)? \aOVERWRITE (N,y)? "},
      {"\ny\n", 'x', true, "OVERWRITE (n,y)? \aOVERWRITE (n,y)? "},
  };
  for (const Case& c : cases) {
    CapturedMessages captured;
    ScriptedInput input(c.input);
    EXPECT_EQ(common::AskYesNo(captured.messages(), "OVERWRITE", c.defaultAnswer), c.answer)
        << c.input;
    EXPECT_EQ(captured.Text(), c.shown) << c.input;
  }
}

TEST(AskYesNo, EndsTheRunWhenTheInputEndsWithoutAValidAnswer) {
  CapturedMessages captured;
  ScriptedInput input("");
  // The empty answer becomes the default "X", which is refused; the bell sounds and, with no input
  // left, the run ends instead of asking again.
  EXPECT_THROW(common::AskYesNo(captured.messages(), "Q", 'x'), platform::RunEnded);
  EXPECT_EQ(captured.Text(), "Q (n,y)? \a");
}

TEST(PauseForEnter, ShowsTheEnterKeyInCodePage437AndTakesOneLine) {
  CapturedMessages captured;
  ScriptedInput input("anything typed\ny\n");
  // The script survives the keyboard flush inside the pause, which discards only keys typed on a
  // terminal.
  common::PauseForEnter(captured.messages());
  EXPECT_EQ(captured.Text(), "To continue: press \xAE\xCD\xBC");
  // The pause took one line; the next one answers the next question.
  EXPECT_TRUE(common::AskYesNo(captured.messages(), "Q", 'N'));
}
