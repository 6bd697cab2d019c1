/*
 * Turns a pair of character set names into lookup data that later stages read for each byte or
 * character. MakeConversion opens both sets, chooses one of three ways and lets a helper fill the
 * matching fields. The policy for missing characters is applied here for single-byte sources, but
 * only stored for UTF-8 ones, whose characters are looked up through ByteOf as the text passes.
 */
#include "xlt/charset_conversion.h"

#include <algorithm>

#include "xltgen/charset.h"
#include "xltgen/failure.h"
#include "xltgen/mapping.h"

namespace xlt {
namespace {

// From a single-byte set: the translations xltgen would write, with the characters the
// target lacks dropped, then given this run's policy.
void MakeByteConversion(xltgen::Charset& from, xltgen::Charset& to, CharsetConversion* c) {
  // Each byte starts as itself, so one without a translation in the table passes unchanged, and
  // kKeep below needs no work.
  for (int byte = 0; byte < 256; ++byte) c->output[byte] = std::string(1, static_cast<char>(byte));
  const xltgen::Table table =
      xltgen::CharsetTranslations(from, to, {xltgen::Unmappable::kDrop, 0}, {});
  for (const xltgen::Translation& t : table.translations) {
    const auto byte = static_cast<unsigned char>(t.from[0]);
    std::string& output = c->output[byte];
    if (!t.unmapped) {
      output = t.to;
      continue;
    }
    switch (c->unmappable) {
      case Unmappable::kError:
        c->unmapped.set(byte);
        output.clear();
        break;
      case Unmappable::kDrop:
        output.clear();
        break;
      case Unmappable::kReplace:
        output = std::string(1, static_cast<char>(c->replacement));
        break;
      case Unmappable::kKeep:
        break;  // the byte itself
    }
  }
}

// From UTF-8: the byte of every character of the single-byte target, the first byte
// where two stand for one character.
void MakeFromUtf8Conversion(xltgen::Charset& to, CharsetConversion* c) {
  if (!to.IsSingleByte()) {
    throw ConversionRefused("from UTF-8 xlt converts into a single-byte character set, not " +
                            to.name());
  }
  c->kind = CharsetConversion::Kind::kFromUtf8;
  // Signed 16-bit entries hold -1 for "none" beside the byte values 0 to 255.
  c->bytes.assign(0x10000, -1);
  for (int byte = 0; byte < 256; ++byte) {
    xltgen::Character character;
    // A byte that decodes to several characters is skipped, since the lookup goes by single code
    // points.
    if (to.DecodeByte(static_cast<unsigned char>(byte), &character) !=
            xltgen::ByteMeaning::kCharacter ||
        character.size() != 1) {
      continue;
    }
    const char32_t codePoint = character[0];
    if (codePoint < 0x10000) {
      // Bytes come in ascending order, so the lowest wins: if 0x41 and 0xC1 gave the same
      // character, 0x41 would stay.
      if (c->bytes[codePoint] < 0) c->bytes[codePoint] = static_cast<int16_t>(byte);
    } else if (c->ByteOf(codePoint) < 0) {
      c->beyond.emplace_back(codePoint, static_cast<uint8_t>(byte));
    }
  }
}

}  // namespace

// Below 0x10000 this indexes `bytes` directly, so the table must have been filled first.
int CharsetConversion::ByteOf(char32_t codePoint) const {
  if (codePoint < 0x10000) return bytes[codePoint];
  for (const auto& [point, byte] : beyond) {
    if (point == codePoint) return byte;
  }
  return -1;
}

CharsetConversion MakeConversion(const std::string& from, const std::string& to,
                                 Unmappable unmappable, int replacement) {
  CharsetConversion c;
  c.from = from;
  c.to = to;
  c.unmappable = unmappable;
  c.replacement = replacement;
  try {
    xltgen::Charset fromSet(from);
    xltgen::Charset toSet(to);
    // iconv's transliteration looks at characters, not at the bytes of a table.
    const bool transliterates = to.find("//") != std::string::npos && !toSet.IsUtf8();
    // A target with a "//" suffix fails this test and, coming from UTF-8, the next one too, so it
    // ends at kIconv.
    if (fromSet.IsUtf8() && toSet.IsSingleByte() && !transliterates) {
      MakeFromUtf8Conversion(toSet, &c);
    } else if (!fromSet.IsUtf8() && fromSet.IsSingleByte() && (toSet.IsUtf8() || toSet.IsSingleByte())) {
      MakeByteConversion(fromSet, toSet, &c);
    } else {
      c.kind = CharsetConversion::Kind::kIconv;
      // The iconv stage knows only stopping and dropping, so the other two policies are refused
      // before any text is read.
      if (unmappable == Unmappable::kReplace || unmappable == Unmappable::kKeep) {
        throw ConversionRefused("--unmappable=" + std::string(unmappable == Unmappable::kKeep ? "keep" : "CODE") +
                                " converts from a single-byte set or from UTF-8 into a single-byte set, not from " +
                                from + " to " + to);
      }
    }
  } catch (const xltgen::Failure& failure) {
    throw ConversionRefused(failure.what());
  }
  return c;
}

}  // namespace xlt
