// g++ 12 at -O3 (the Release build) reports an overlapping copy inside std::string's
// insert and replace, at sizes that no string can have (-Wrestrict): a false positive
// of its libstdc++. The warning is reported at the statement that the string code is
// inlined into; these macros silence it around such a statement and nowhere else.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
/// Opens a stretch of code in which g++'s -Wrestrict is not reported.
#define XLT_BEGIN_RESTRICT_FALSE_POSITIVE \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
/// Closes the stretch that XLT_BEGIN_RESTRICT_FALSE_POSITIVE opened.
#define XLT_END_RESTRICT_FALSE_POSITIVE _Pragma("GCC diagnostic pop")
#else
/// Nothing to silence for other compilers.
#define XLT_BEGIN_RESTRICT_FALSE_POSITIVE
/// Nothing to silence for other compilers.
#define XLT_END_RESTRICT_FALSE_POSITIVE
#endif
