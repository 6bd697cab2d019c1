/*
 * Builds the translation list of a character set conversion by asking two Charset objects about
 * one byte at a time. CharsetTable calls CharsetTranslations, which chooses the walk by FROM: a
 * single-byte FROM is read over its own 256 byte values, a UTF-8 FROM over those of TO, and other
 * sets are refused. Both walks leave out a translation that would change nothing, so the list can
 * come out empty, and CharsetTable alone turns that into a Failure.
 */
#include "xltgen/mapping.h"

#include <cstdio>
#include <map>

#include "xltgen/failure.h"

namespace xltgen {
namespace {

// The buffer suits values from 0 to 255: 145 gives "0x91", four characters and the terminator.
std::string ByteText(int byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned>(byte));
  return buffer;
}

// The to-string of a character that the target cannot take, by the policy.
std::string Unmapped(const UnmappablePolicy& policy, const std::string& what) {
  switch (policy.what) {
    case Unmappable::kRefuse:
      throw Failure(what + " (choose --unmappable drop or --unmappable CODE)");
    // An empty to-string means deletion; WriteTable spells it as the row -1.
    case Unmappable::kDrop:
      return "";
    case Unmappable::kReplace:
      // ParseCode has held the code to 0 to 255, so it fits one byte; Codes casts back to unsigned
      // char when it writes the row, so 200 comes out as 200.
      return std::string(1, static_cast<char>(policy.replacement));
  }
  return "";
}

std::string PolicySentence(const UnmappablePolicy& policy, const std::string& to) {
  switch (policy.what) {
    case Unmappable::kRefuse:
      return "Every character has its equivalent in " + to + ".";
    case Unmappable::kDrop:
      return "A character that " + to + " lacks is deleted.";
    case Unmappable::kReplace:
      return "A character that " + to + " lacks becomes the code " +
             std::to_string(policy.replacement) + ".";
  }
  return "";
}

Table SingleByteTable(Charset& from, Charset& to, const UnmappablePolicy& policy,
                      const std::bitset<256>& only) {
  Table table;
  for (int byte = 0; byte < 256; ++byte) {
    // An empty set means no limit. A byte that is not picked gets no translation and is not put to
    // the policy either, so it cannot cause a refusal.
    if (only.any() && !only.test(byte)) continue;
    Translation t;
    t.from = std::string(1, static_cast<char>(byte));
    Character character;
    // A byte that FROM leaves unassigned goes by the same policy as a character that TO lacks:
    // refused, deleted or replaced.
    if (from.DecodeByte(static_cast<unsigned char>(byte), &character) != ByteMeaning::kCharacter) {
      t.note = "no character of " + from.name();
      t.to = Unmapped(policy, "the byte " + ByteText(byte) + " is " + t.note);
      t.unmapped = true;
    } else if (std::optional<std::string> bytes = to.Encode(character)) {
      t.note = CodePointText(character);
      t.to = *bytes;
    } else {
      t.note = CodePointText(character) + ", not in " + to.name();
      t.to = Unmapped(policy, from.name() + " " + ByteText(byte) + " (" +
                                  CodePointText(character) + ") has no equivalent in " +
                                  to.name());
      t.unmapped = true;
    }
    // The comparison is of bytes, after the policy has acted: a letter with the same code in both
    // sets drops out, and so does an unassigned byte 129 under --unmappable 129.
    if (t.to != t.from) table.translations.push_back(t);
  }
  table.description.push_back("It converts text from " + from.name() + " to " + to.name() +
                               " by the mappings of the C library's iconv.");
  if (only.any()) {
    table.description.push_back("It translates only some bytes of " + from.name() +
                                "; all others stay as they are.");
  }
  table.description.push_back(PolicySentence(policy, to.name()));
  return table;
}

// From UTF-8: one translation for each character of the single-byte target.
Table Utf8Table(Charset& from, Charset& to) {
  // The loop below finds the characters of TO by decoding each byte value alone, which works for a
  // single-byte set only.
  if (!to.IsSingleByte()) {
    throw Failure("from " + from.name() + " the table needs a single-byte TO, not " + to.name());
  }
  Table table;
  std::map<Character, bool> seen;
  for (int byte = 0; byte < 256; ++byte) {
    Character character;
    if (to.DecodeByte(static_cast<unsigned char>(byte), &character) != ByteMeaning::kCharacter) {
      continue;
    }
    // When two bytes of TO decode to one character, the lower byte wins; without this the table
    // would hold the same from-string twice.
    if (seen[character]) continue;
    seen[character] = true;
    // The roles are turned round here: the byte of TO is the result, and FROM supplies the string
    // to look for. For ISO-8859-1, byte 0xE9 is U+00E9, so the from-string is 0xC3 0xA9 and the
    // to-string 0xE9. Byte 0x41 is the same in both and is skipped.
    std::optional<std::string> bytes = from.Encode(character);
    std::string target(1, static_cast<char>(byte));
    if (!bytes || *bytes == target) continue;
    table.translations.push_back({*bytes, target, CodePointText(character)});
  }
  table.description.push_back("It converts text from " + from.name() + " to " + to.name() +
                              " by the mappings of the C library's iconv.");
  table.description.push_back("It holds the characters of " + to.name() +
                              ". Every other character stays as it is, in its bytes of " +
                              from.name() +
                              ", since no table can list them all (--unmappable is for a "
                              "single-byte FROM).");
  return table;
}

}  // namespace

Table CharsetTranslations(Charset& from, Charset& to, const UnmappablePolicy& policy,
                          const std::bitset<256>& only) {
  Table table;
  if (from.IsSingleByte()) {
    table = SingleByteTable(from, to, policy, only);
  } else if (!from.IsUtf8()) {
    throw Failure("FROM must be a single-byte character set or UTF-8, not " + from.name());
  } else if (only.any()) {
    throw Failure("--only picks bytes of a single-byte FROM, not of " + from.name());
  } else {
    // The policy is not passed on, since this walk never meets a character that TO lacks;
    // ParseOptions refuses --unmappable with a UTF-8 FROM.
    table = Utf8Table(from, to);
  }
  return table;
}

Table CharsetTable(Charset& from, Charset& to, const UnmappablePolicy& policy,
                   const std::bitset<256>& only) {
  Table table = CharsetTranslations(from, to, policy, only);
  // For example, --only 0x41 from CP437 to ISO-8859-1 picks a letter whose code is the same in
  // both, and nothing is left.
  if (table.translations.empty()) {
    throw Failure(std::string("the table would translate nothing: ") +
                  (only.any() ? "none of the bytes that --only picks" : "no character") +
                  " changes from " + from.name() + " to " + to.name());
  }
  return table;
}

}  // namespace xltgen
