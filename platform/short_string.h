// A byte string of fixed capacity, the string type of every name, line, message and
// translation string. Assigning, appending or inserting beyond the capacity keeps only
// the first N bytes, so callers never check lengths themselves.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

template <int N>
class ShortString {
  static_assert(N >= 1 && N <= 255, "a ShortString holds at most 255 bytes");

 public:
  static constexpr int kCapacity = N;

  ShortString() = default;
  /// Takes the first N bytes of the text.
  ShortString(std::string_view text) { Assign(text); }
  ShortString(const char* text) { Assign(text); }
  ShortString(const std::string& text) { Assign(text); }
  /// Takes the first N bytes of a string of another capacity.
  template <int M>
  ShortString(const ShortString<M>& other) {
    Assign(other.view());
  }

  /// Replaces the contents by the first N bytes of the text.
  void Assign(std::string_view text) {
    length_ = static_cast<uint8_t>(std::min<size_t>(text.size(), N));
    if (length_ > 0) std::memmove(bytes_, text.data(), length_);
  }

  /// Appends as much of the text as fits.
  void Append(std::string_view text) {
    size_t room = N - length_;
    size_t n = std::min(room, text.size());
    if (n == 0) return;
    std::memmove(bytes_ + length_, text.data(), n);
    length_ = static_cast<uint8_t>(length_ + n);
  }

  /// Appends one byte if there is room.
  void Append(char c) {
    if (length_ < N) bytes_[length_++] = c;
  }

  /// Inserts the text before position pos (0-based, clamped to the length); whatever
  /// would stand beyond the capacity is cut off.
  void Insert(int pos, std::string_view text) {
    pos = std::clamp(pos, 0, size());
    size_t keptInsert = std::min<size_t>(text.size(), N - pos);
    size_t keptTail = std::min<size_t>(size() - pos, N - pos - keptInsert);
    if (keptInsert == 0) return;
    std::memmove(bytes_ + pos + keptInsert, bytes_ + pos, keptTail);
    std::memmove(bytes_ + pos, text.data(), keptInsert);
    length_ = static_cast<uint8_t>(pos + keptInsert + keptTail);
  }

  /// Removes up to count bytes from position pos (0-based).
  void Erase(int pos, int count) {
    if (pos < 0 || pos >= size() || count <= 0) return;
    count = std::min(count, size() - pos);
    std::memmove(bytes_ + pos, bytes_ + pos + count, size() - pos - count);
    length_ = static_cast<uint8_t>(length_ - count);
  }

  /// Shortens the string to at most len bytes.
  void Truncate(int len) {
    if (len >= 0 && len < size()) length_ = static_cast<uint8_t>(len);
  }

  void Clear() { length_ = 0; }

  /// Returns the 0-based position of the first occurrence of text, or -1. An empty text
  /// never occurs.
  int Find(std::string_view text) const {
    if (text.empty()) return -1;
    size_t at = view().find(text);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
  }

  /// Returns the 0-based position of the first occurrence of c, or -1.
  int Find(char c) const {
    const void* at = std::memchr(bytes_, c, length_);
    return at ? static_cast<int>(static_cast<const char*>(at) - bytes_) : -1;
  }

  int size() const { return length_; }
  bool empty() const { return length_ == 0; }
  std::string_view view() const { return std::string_view(bytes_, length_); }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }

  char operator[](int i) const { return bytes_[i]; }
  char& operator[](int i) { return bytes_[i]; }
  unsigned char byte(int i) const { return static_cast<unsigned char>(bytes_[i]); }
  char front() const { return bytes_[0]; }
  char back() const { return bytes_[length_ - 1]; }

  /// The storage, with one spare byte behind the capacity for an end mark.
  char* data() { return bytes_; }
  const char* data() const { return bytes_; }
  /// Sets the length after the storage was filled directly (clamped to the capacity).
  void SetSize(int len) { length_ = static_cast<uint8_t>(std::clamp(len, 0, N)); }

  ShortString& operator+=(std::string_view text) {
    Append(text);
    return *this;
  }
  ShortString& operator+=(char c) {
    Append(c);
    return *this;
  }

  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }
  template <int M>
  friend bool operator==(const ShortString& a, const ShortString<M>& b) {
    return a.view() == b.view();
  }

 private:
  uint8_t length_ = 0;
  char bytes_[N + 1] = {};
};

/// The capacity of names, lines and messages unless a caller says otherwise.
using String255 = ShortString<255>;

}  // namespace platform
