// The search for the places where a match of the from-string can begin, through long runs
// of input: the part of the stream engine that looks at every byte, on the widest vectors
// of the path.
#pragma once

#include "platform/vector_paths.h"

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

/// The finder on the path for a width of 1, 2 or 3: byte by byte, sixteen bytes at a
/// time, or 32 (kBy32 and kByShuffles).
CandidateFinder CandidateFinderFor(platform::Path path, int width);

}  // namespace trpipe
