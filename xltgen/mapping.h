// The translations of a character set conversion, read from iconv byte by byte.
#pragma once

#include <bitset>

#include "xltgen/charset.h"
#include "xltgen/options.h"
#include "xltgen/translation.h"

namespace xltgen {

/// What to do with a character that the target set lacks.
struct UnmappablePolicy {
  Unmappable what = Unmappable::kRefuse;
  int replacement = 0;
};

/// The table that converts text from one set to the other, one translation for each
/// character that changes, in the order of the from-bytes (single-byte FROM) or of the
/// target's bytes (UTF-8 FROM). `only`, when not empty, limits a single-byte FROM to
/// those bytes. Throws a Failure for sets it cannot pair, for a refused character and
/// for a table that would translate nothing.
Table CharsetTable(Charset& from, Charset& to, const UnmappablePolicy& policy,
                   const std::bitset<256>& only);

/// The translations of CharsetTable, also when there is none: a conversion made as the
/// text is read can be one that changes nothing.
Table CharsetTranslations(Charset& from, Charset& to, const UnmappablePolicy& policy,
                          const std::bitset<256>& only);

}  // namespace xltgen
