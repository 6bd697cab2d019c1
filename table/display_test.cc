/*
 * Compares the whole output of ShowTable, byte for byte, for tables built in memory; Shown
 * supplies the answers to the pauses and returns the captured text.
 */
#include "table/display.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/captured_messages.h"

using testing_support::CapturedMessages;
using testing_support::ScriptedInput;

namespace {
std::string Shown(const table::TranslationTable& t, const std::string& input = "") {
  CapturedMessages captured;
  ScriptedInput answers(input);
  table::ShowTable(captured.messages(), t);
  return captured.Text();
}
}  // namespace

TEST(ShowTable, NamesControlCodesAndWritesOtherBytesAsTheyAre) {
  auto t = std::make_unique<table::TranslationTable>();
  EXPECT_EQ(Shown(*t), "\r\n");
  t->count = 3;
  t->from[0] = "\t";
  t->to[0] = "        ";
  t->from[1] = "\r\nA";
  t->to[1] = "";
  // The explicit length 5 is needed: the literal begins with a byte 0, which would otherwise end
  // it at once.
  t->from[2] = std::string("\0\x1f!\x7f\xff", 5);
  t->to[2] = "A ";
  EXPECT_EQ(Shown(*t),
            "\r\n"
            "<HT>\r\n<SP><SP><SP><SP><SP><SP><SP><SP>\r\n\r\n"
            "<CR><LF>A\r\n\r\n\r\n"
            "<NUL><US>!\x7f\xff\r\nA<SP>\r\n\r\n");
}

TEST(ShowTable, PausesBeforeEverySeventhTranslation) {
  auto t = std::make_unique<table::TranslationTable>();
  t->count = 14;
  for (int i = 0; i < 14; ++i) {
    t->from[i] = "a";
    t->to[i] = "b";
  }
  // One line end answers each pause, before translations 7 and 14.
  std::string shown = Shown(*t, "\n\n");
  const std::string one = "a\r\nb\r\n\r\n";
  const std::string pause = "To continue: press \xAE\xCD\xBC";
  std::string six;
  for (int i = 0; i < 6; ++i) six += one;
  EXPECT_EQ(shown, "\r\n" + six + pause + six + one + pause + one);
  // Entries past count stay filled but are not shown; six translations reach no pause, so no input
  // is given.
  t->count = 6;
  EXPECT_EQ(Shown(*t), "\r\n" + six);
}
