/*
 * Finds out what single bytes mean in a character set and writes characters in another, with iconv
 * doing the mapping. A Charset holds two Conversions, one into UTF-32 and one out of it, and the
 * helpers here turn UTF-32 bytes into code points and back. Each Conversion reuses one descriptor
 * for all its calls.
 */
#include "xltgen/charset.h"

#include <cerrno>
#include <cstdio>

#include "xltgen/failure.h"

namespace xltgen {
namespace {

// The explicit byte order matches the helpers below, which put the high byte first, and avoids the
// byte order mark that plain UTF-32 may bring.
constexpr const char* kUtf32 = "UTF-32BE";

// U+2591 becomes the bytes 00 00 25 91.
std::string EncodeUtf32(const Character& character) {
  std::string bytes;
  for (char32_t c : character) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(c >> shift & 0xff);
  }
  return bytes;
}

Character DecodeUtf32(std::string_view bytes) {
  Character character;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    char32_t c = 0;
    for (size_t k = 0; k < 4; ++k) c = c << 8 | static_cast<unsigned char>(bytes[i + k]);
    character.push_back(c);
  }
  return character;
}

}  // namespace

Conversion::Conversion(std::string_view to, std::string_view from)
    : cd_(iconv_open(std::string(to).c_str(), std::string(from).c_str())) {
  // After a throw here the destructor does not run, so iconv_close never gets the invalid
  // descriptor.
  if (cd_ == reinterpret_cast<iconv_t>(-1)) {
    std::string_view unknown = to == kUtf32 ? from : to;
    throw Failure("iconv does not know the character set " + std::string(unknown) +
                  " (iconv -l lists those it knows)");
  }
}

Conversion::~Conversion() { iconv_close(cd_); }

std::optional<std::string> Conversion::Convert(std::string_view input, bool* partial) {
  if (partial != nullptr) *partial = false;
  // Without this, a shift state or a failed call would carry over into the next input.
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  std::string in(input);
  // Enough for the single bytes and single characters converted here; a result over 256 bytes
  // would end as nullopt.
  char buffer[256];
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
    // EINVAL means that the input stopped inside a sequence, which tells a lead byte from an
    // invalid one.
    if (errno == EINVAL && partial != nullptr) *partial = true;
    return std::nullopt;
  }
  // A stateful set may close with a shift sequence.
  if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
    return std::nullopt;
  }
  return std::string(buffer, outPtr);
}

Charset::Charset(std::string_view name)
    : name_(name), decoder_(kUtf32, name), encoder_(name, kUtf32) {}

bool Charset::IsUtf8() const { return IsUtf8Name(name_); }

bool IsUtf8Name(std::string_view name) {
  std::string squeezed;
  // The suffix is cut off first, so "utf-8//TRANSLIT" is compared as "UTF8".
  for (char c : name.substr(0, name.find("//"))) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != '-' && c != '_') squeezed += c;
  }
  return squeezed == "UTF8";
}

ByteMeaning Charset::DecodeByte(unsigned char byte, Character* character) {
  bool partial = false;
  std::optional<std::string> utf32 =
      decoder_.Convert(std::string_view(reinterpret_cast<const char*>(&byte), 1), &partial);
  if (!utf32) return partial ? ByteMeaning::kPartial : ByteMeaning::kUndefined;
  Character decoded = DecodeUtf32(*utf32);
  // A byte can convert without error and yet yield nothing, as a shift code does; it is then no
  // character.
  if (decoded.empty()) return ByteMeaning::kUndefined;
  if (character != nullptr) *character = decoded;
  return ByteMeaning::kCharacter;
}

bool Charset::IsSingleByte() {
  for (int byte = 0; byte < 256; ++byte) {
    if (DecodeByte(static_cast<unsigned char>(byte), nullptr) == ByteMeaning::kPartial) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> Charset::Encode(const Character& character) {
  return encoder_.Convert(EncodeUtf32(character));
}

std::string CodePointText(const Character& character) {
  std::string text;
  for (char32_t c : character) {
    char buffer[16];
    // Four digits are the minimum, not the limit: U+1F600 prints with five.
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    if (!text.empty()) text += ' ';
    text += buffer;
  }
  return text;
}

}  // namespace xltgen
