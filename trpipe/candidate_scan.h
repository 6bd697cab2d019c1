// The search for the places where a match of the from-string can begin, through long runs
// of input: the part of the stream engine that looks at every byte, in the widest vector
// instructions the processor has.
#pragma once

#include <vector>

namespace trpipe {

/// The leading from-codes a candidate shows: the first, and for a width of 2 the second
/// after it, for a width of 3 the third two bytes after it.
struct CandidateCodes {
  char first;
  char second;
  char third;
};

/// Moves *p over the input, 64 bytes at a time, to the first candidate: true when it is
/// there, false when fewer than 64 + width - 1 bytes are left before end.
using CandidateFinder = bool (*)(const char** p, const char* end, const CandidateCodes& codes);

/// The fastest finder this processor runs, for a width of 1, 2 or 3.
CandidateFinder FastestCandidateFinder(int width);

/// Every finder this processor runs, for a width of 1, 2 or 3: the portable one first.
std::vector<CandidateFinder> CandidateFinders(int width);

}  // namespace trpipe
