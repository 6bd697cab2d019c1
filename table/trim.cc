/*
 * Cuts blanks and control characters off a string's ends; a string of nothing else becomes empty.
 */
#include "table/trim.h"

namespace table {

platform::String255 TrimTrailing(platform::String255 text) {
  int n = text.size();
  while (n > 0 && text.byte(n - 1) <= 32) --n;
  text.Truncate(n);
  return text;
}

platform::String255 TrimLeading(platform::String255 text) {
  int n = 0;
  while (n < text.size() && text.byte(n) <= 32) ++n;
  text.Erase(0, n);
  return text;
}

}  // namespace table
