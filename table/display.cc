/*
 * Shows translations as readable text, each code from 0 to 32 replaced by its name so that a
 * control character can't disturb the screen, and marks a position within a value.
 */
#include "table/display.h"

#include <string>

#include "common/prompts.h"
#include "platform/short_string.h"

namespace table {

const std::array<std::string_view, 33> ControlCodeNames = {
    "<NUL>", "<SOH>", "<STX>", "<ETX>", "<EOT>", "<ENQ>", "<ACK>", "<BEL>", "<BS>",
    "<HT>",  "<LF>",  "<VT>",  "<FF>",  "<CR>",  "<SO>",  "<SI>",  "<DLE>", "<DC1>",
    "<DC2>", "<DC3>", "<DC4>", "<NAK>", "<SYN>", "<ETB>", "<CAN>", "<EM>",  "<SUB>",
    "<ESC>", "<FS>",  "<GS>",  "<RS>",  "<US>",  "<SP>",
};

namespace {

// A name has at most five characters, so a string of 25 codes grows to 125 at most.
platform::String255 Readable(const TranslationString& text) {
  platform::String255 shown;
  for (int i = 0; i < text.size(); ++i) {
    unsigned char c = text.byte(i);
    if (c <= 32) {
      shown.Append(ControlCodeNames[c]);
    } else {
      shown.Append(static_cast<char>(c));
    }
  }
  return shown;
}

}  // namespace

void ShowTable(const common::Messages& messages, const TranslationTable& table) {
  common::EndLine(messages);
  for (int i = 1; i <= table.count; ++i) {
    // Six translations of three lines each come before the first pause.
    if (i % 7 == 0) common::PauseForEnter(messages);
    common::WriteLine(messages, Readable(table.from[i - 1]));
    common::WriteLine(messages, Readable(table.to[i - 1]));
    common::EndLine(messages);
  }
}

void ShowValueWithCaret(const common::Messages& messages, std::string_view value, int position) {
  common::WriteLine(messages, value);
  // `position` must be at least 1: 1 gives no blanks, 3 gives two, and 0 would turn into a huge
  // length.
  common::WriteLine(messages, std::string(position - 1, ' '), "^");
}

}  // namespace table
