// ShortString against std::string cut to the capacity, through a sequence of operations
// read from the input: the first byte chooses the capacity, each next one an operation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/short_string.h"

namespace {

// A position or count that may lie before, inside or beyond the string.
int Position(fuzzing::FuzzInput& input) { return static_cast<int>(input.Byte()) - 8; }

// Expects the model already cut to N. The separate size test catches a length beyond the capacity
// by itself, whatever the text.
template <int N>
void Check(const platform::ShortString<N>& real, const std::string& model, const char* op) {
  if (real.size() > N || real.view() != model) fuzzing::Mismatch(op, model, real.view());
}

// Applies each operation to both strings and compares them after every one, so a mismatch names
// the operation that caused it. The model works on an unbounded string and is cut afterwards.
// Texts are requested with a limit of 300, above the largest capacity of 255, so that overflow is
// reached at every N.
template <int N>
void Run(fuzzing::FuzzInput& input) {
  platform::ShortString<N> real;
  std::string model;
  auto cut = [](std::string s) { return s.substr(0, N); };
  while (!input.empty()) {
    const char* op = "";
    switch (input.Byte() % 10) {
      case 0: {
        op = "Assign";
        std::string text = input.String(300);
        real.Assign(text);
        model = cut(text);
        break;
      }
      case 1: {
        op = "Append text";
        std::string text = input.String(300);
        real.Append(text);
        model = cut(model + text);
        break;
      }
      case 2: {
        op = "Append byte";
        char c = static_cast<char>(input.Byte());
        real.Append(c);
        model = cut(model + c);
        break;
      }
      case 3: {
        op = "Insert";
        int pos = Position(input);
        std::string text = input.String(300);
        real.Insert(pos, text);
        // A negative position means the start and one past the end means the end; without the
        // clamp std::string::insert would throw. The cut then drops the old tail: with N = 25, 10
        // bytes put at 5 into 20 make 30, and the last 5 are lost.
        model.insert(std::clamp<size_t>(pos < 0 ? 0 : pos, 0, model.size()), text);
        model = cut(model);
        break;
      }
      case 4: {
        op = "Erase";
        int pos = Position(input);
        int count = Position(input);
        real.Erase(pos, count);
        // A position outside the string or a count below 1 changes nothing. The tests matter to
        // the model as well: a negative count would turn into a huge size_t and erase the whole
        // tail. A count past the end stops there, so erasing 10 at 3 from "abcde" leaves "abc".
        if (pos >= 0 && pos < static_cast<int>(model.size()) && count > 0) model.erase(pos, count);
        break;
      }
      case 5: {
        op = "Truncate";
        int len = Position(input);
        real.Truncate(len);
        // Truncate may only shorten; without the upper test resize would pad the model with zero
        // bytes.
        if (len >= 0 && len < static_cast<int>(model.size())) model.resize(len);
        break;
      }
      case 6:
        op = "Clear";
        real.Clear();
        model.clear();
        break;
      case 7: {
        op = "Find text";
        std::string text = input.String(4);
        // An empty text counts as not found, whereas std::string::find would give 0.
        size_t at = text.empty() ? std::string::npos : model.find(text);
        int expected = at == std::string::npos ? -1 : static_cast<int>(at);
        if (real.Find(text) != expected) {
          fuzzing::Mismatch(op, std::to_string(expected), std::to_string(real.Find(text)));
        }
        break;
      }
      case 8: {
        op = "Find byte";
        char c = static_cast<char>(input.Byte());
        size_t at = model.find(c);
        int expected = at == std::string::npos ? -1 : static_cast<int>(at);
        if (real.Find(c) != expected) {
          fuzzing::Mismatch(op, std::to_string(expected), std::to_string(real.Find(c)));
        }
        break;
      }
      case 9: {
        op = "copy to capacity 25 and back";
        platform::ShortString<25> shorter(real);
        Check(shorter, model.substr(0, 25), op);
        const bool equal = real == shorter;
        // The two must be equal exactly when nothing was lost in the copy: 25 bytes compare equal,
        // 26 do not.
        if (equal == (model.size() > 25)) fuzzing::Mismatch(op, equal ? "differ" : "equal", equal ? "equal" : "differ");
        real = platform::ShortString<N>(shorter);
        model = cut(model.substr(0, 25));
        break;
      }
    }
    Check(real, model, op);
    // The spare byte behind the capacity takes an end mark without harm.
    real.data()[real.size()] = '\0';
    // Writing at index size() must change neither length nor text, even when the string is full
    // and that index is N.
    Check(real, model, "end mark");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzInput input(data, size);
  // The capacity is a template argument, so the byte can only choose among fixed instances. With
  // 25, the copy in case 9 stays within one type.
  switch (input.Byte() % 4) {
    case 0:
      Run<1>(input);
      break;
    case 1:
      Run<25>(input);
      break;
    case 2:
      Run<254>(input);
      break;
    default:
      Run<255>(input);
      break;
  }
  return 0;
}
