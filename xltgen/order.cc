/*
 * Rearranges translations so that applying them one after another to a whole line gives what
 * translating each character once would give. ArrangeForTrline chooses by the length of the
 * from-strings: Ordered sorts one-byte ones and breaks cycles through a spare control code, while
 * Marked keeps longer ones in their order and shields their results with a mark. Both draw on
 * UnusedFreeCodes, so a helper code cannot clash with the table's own bytes.
 */
#include "xltgen/order.h"

#include <algorithm>
#include <array>
#include <string>

#include "xltgen/failure.h"

namespace xltgen {
namespace {

std::string CodeString(int code) { return std::string(1, static_cast<char>(code)); }

// The free codes that no translation uses.
std::vector<int> UnusedFreeCodes(const std::vector<Translation>& translations) {
  std::array<bool, 256> used = {};
  for (const Translation& t : translations) {
    for (char c : t.from + t.to) used[static_cast<unsigned char>(c)] = true;
  }
  std::vector<int> codes;
  for (int code : FreeCodes()) {
    if (!used[code]) codes.push_back(code);
  }
  return codes;
}

bool AllOneByte(const std::vector<Translation>& translations) {
  return std::all_of(translations.begin(), translations.end(),
                     [](const Translation& t) { return t.from.size() == 1; });
}

std::vector<Translation> Ordered(const std::vector<Translation>& translations) {
  enum class State { kPending, kParked, kDone };
  const size_t n = translations.size();
  std::array<int, 256> owner;
  owner.fill(-1);
  // Expects one-byte from-strings, each used once; of a repeated one only the last index would be
  // kept.
  for (size_t i = 0; i < n; ++i) owner[static_cast<unsigned char>(translations[i].from[0])] = i;
  // needs[i]: the translations whose from-byte stands in the to-string of i.
  std::vector<std::vector<size_t>> needs(n);
  for (size_t i = 0; i < n; ++i) {
    for (char c : translations[i].to) {
      int j = owner[static_cast<unsigned char>(c)];
      // A to-string that holds its own from-byte, such as a to aa, need not wait: a translation
      // does not look again at what it has just put in.
      if (j >= 0 && static_cast<size_t>(j) != i) needs[i].push_back(j);
    }
  }
  std::vector<State> state(n, State::kPending);
  std::vector<int> parkedAt(n, 0);
  std::vector<int> freeCodes = UnusedFreeCodes(translations);
  std::vector<Translation> out;
  size_t done = 0;
  // Each turn emits what is ready or parks one translation, so the loop ends. With a to b and b to
  // a neither is ready, so the output becomes a to code 1, b to a, code 1 to b.
  while (done < n) {
    bool progress = false;
    for (size_t i = 0; i < n; ++i) {
      if (state[i] == State::kDone) continue;
      // A parked translation no longer blocks others: its from-byte has already left the line, so
      // results that hold that byte stay as they are.
      bool ready = std::none_of(needs[i].begin(), needs[i].end(),
                                [&](size_t j) { return state[j] == State::kPending; });
      if (!ready) continue;
      if (state[i] == State::kPending) {
        out.push_back(translations[i]);
      } else {
        int code = parkedAt[i];
        out.push_back({CodeString(code), translations[i].to,
                       "the code " + std::to_string(code) + " back: " + translations[i].note,
                       true});
        // After the way back the code is gone from the line and can serve the next cycle.
        freeCodes.insert(freeCodes.begin(), code);
      }
      state[i] = State::kDone;
      ++done;
      progress = true;
    }
    if (progress) continue;
    // Every translation left waits for another: park the first one on a free code.
    size_t i = std::find(state.begin(), state.end(), State::kPending) - state.begin();
    if (freeCodes.empty()) {
      throw Failure("trline cannot take these translations: too many of them change each "
                    "other's results (--for trbyte can)");
    }
    int code = freeCodes.front();
    freeCodes.erase(freeCodes.begin());
    parkedAt[i] = code;
    state[i] = State::kParked;
    out.push_back({translations[i].from, CodeString(code),
                   translations[i].note + ", by way of the code " + std::to_string(code), true});
  }
  return out;
}

std::vector<Translation> Marked(const std::vector<Translation>& translations) {
  std::vector<int> freeCodes = UnusedFreeCodes(translations);
  if (freeCodes.empty()) throw Failure("trline cannot take these translations: no code is free");
  const int mark = freeCodes.front();
  std::vector<Translation> out;
  bool marked = false;
  for (const Translation& t : translations) {
    Translation m = t;
    m.to.clear();
    for (char c : t.to) {
      // Bytes below 128 are no part of a several-byte UTF-8 character, so they need no mark.
      if (static_cast<unsigned char>(c) >= 128) {
        m.to += CodeString(mark);
        marked = true;
      }
      m.to += c;
    }
    out.push_back(m);
  }
  if (marked) {
    // Must stay last. Without marks, results C3 and A4 side by side would read as ä; with mark 1
    // the line holds 1 C3 1 A4 until every other translation has run.
    out.push_back({CodeString(mark), "",
                   "the mark " + std::to_string(mark) + " in front of each result goes", true});
  }
  return out;
}

}  // namespace

std::vector<int> FreeCodes() {
  std::vector<int> codes;
  for (int code = 1; code < 32; ++code) {
    // Of the 31 codes these seven are passed over, which leaves 24 in rising order, so callers use
    // the lowest one first.
    if (code != 7 && code != 9 && code != 10 && code != 12 && code != 13 && code != 26 &&
        code != 27) {
      codes.push_back(code);
    }
  }
  return codes;
}

std::vector<Translation> ArrangeForTrline(const std::vector<Translation>& translations) {
  // An empty list also goes this way and comes back empty.
  if (AllOneByte(translations)) return Ordered(translations);
  if (std::any_of(translations.begin(), translations.end(),
                  [](const Translation& t) { return t.from.size() == 1; })) {
    throw Failure("trline cannot take a table that mixes one-byte and longer from-strings");
  }
  return Marked(translations);
}

}  // namespace xltgen
