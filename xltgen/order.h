// Putting translations in an order that trline can use. trline applies every
// translation in turn to the whole line, so a later translation would change the result
// of an earlier one (ö to the code of ÷, then ÷ to something else). The arrangement
// prevents that with the codes that a trline source can never hold: the control codes
// that its text-file test refuses.
#pragma once

#include <vector>

#include "xltgen/translation.h"

namespace xltgen {

/// The codes below 32 that a text file for trline cannot hold (all but tab, LF, FF, CR,
/// Ctrl-Z and ESC), and 0 left out because trline uses it itself.
std::vector<int> FreeCodes();

/// The translations arranged for trline, giving per line what translating every
/// character once, by the original list, gives:
/// - one-byte from-strings: an order in which a translation runs before every one whose
///   to-string holds its from-byte; a cycle goes by way of a free code (x to the code,
///   the others, then the code to x's to-string);
/// - longer from-strings (UTF-8): each to-string byte from 128 up is marked by a free
///   code in front, and a last translation deletes the marks, so no result joins the
///   bytes around it into a from-string.
/// Helper translations are flagged. Throws a Failure when the free codes run out.
std::vector<Translation> ArrangeForTrline(const std::vector<Translation>& translations);

}  // namespace xltgen
