/*
 * Runs the probe once on pipes and once with input and output on a pseudo-terminal, comparing exit
 * code and captured text exactly.
 */
#include "tests/harness.h"

#include <gtest/gtest.h>

using e2e::RunOptions;
using e2e::Sandbox;

TEST(Harness, RunsWithArgumentsAndInputInItsDirectory) {
  Sandbox box;
  e2e::RunResult r = box.Run("harness_probe", {"a b", "c"}, "first\nsecond\n");
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "ANSWER 1? ANSWER 2? ");
  EXPECT_EQ(r.err, "args=a b;c; ttys=000\ngot=first\ngot=second\n");
}

TEST(Harness, AnswersOnTheTerminalAfterEachPromptAppears) {
  Sandbox box;
  RunOptions options;
  options.terminalInput = options.terminalOutput = true;
  // The probe flushes pending terminal input before each prompt, so an answer typed before its
  // prompt appears could be lost.
  options.answers = {{"ANSWER 1? ", "yes\n"}, {"ANSWER 2? ", "no\n"}};
  e2e::RunResult r = box.Run("harness_probe", options);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.terminal, "ANSWER 1? ANSWER 2? ");
  EXPECT_EQ(r.err, "args= ttys=110\ngot=yes\ngot=no\n");
}
