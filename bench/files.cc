/*
 * Reads, writes and compares files through C stdio. FileSize, WriteFile and BlockReader end in
 * Fail on trouble, while Exists, ReadFile and Around report it in their result. FirstDifference
 * walks two files through BlockReader, so it holds a few blocks at most whatever their size, and
 * Around can show the bytes near such an offset as text.
 */
#include "bench/files.h"

#include <sys/stat.h>

#include <algorithm>

#include "bench/options.h"

namespace bench {

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

uint64_t FileSize(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) Fail("cannot stat " + path);
  return static_cast<uint64_t>(info.st_size);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // fclose belongs to the check: buffered bytes may be written only then, so a full disk can first
  // show there.
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    Fail("cannot write " + path);
  }
}

std::string ReadFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  std::string bytes;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

std::string Path(const std::string& dir, const std::string& name) { return dir + "/" + name; }

BlockReader::BlockReader(const std::string& path) : f_(std::fopen(path.c_str(), "rb")) {
  if (!f_) Fail("cannot read " + path);
}

BlockReader::~BlockReader() { std::fclose(f_); }

// The view points into buffer_, so the following call overwrites what it shows.
std::string_view BlockReader::Next() {
  size_t n = std::fread(buffer_, 1, sizeof buffer_, f_);
  return std::string_view(buffer_, n);
}

std::optional<uint64_t> FirstDifference(const std::string& a, const std::string& b) {
  BlockReader ra(a), rb(b);
  uint64_t offset = 0;
  std::string pendingA, pendingB;
  for (;;) {
    if (pendingA.empty()) pendingA = ra.Next();
    if (pendingB.empty()) pendingB = rb.Next();
    if (pendingA.empty() || pendingB.empty()) {
      // Both ending together means equal files. If one is a prefix of the other, the offset is its
      // length: "abc" against "abcd" gives 3.
      if (pendingA.empty() && pendingB.empty()) return std::nullopt;
      return offset;
    }
    size_t n = std::min(pendingA.size(), pendingB.size());
    auto mismatch = std::mismatch(pendingA.begin(), pendingA.begin() + static_cast<ptrdiff_t>(n),
                                  pendingB.begin());
    if (mismatch.first != pendingA.begin() + static_cast<ptrdiff_t>(n)) {
      return offset + static_cast<uint64_t>(mismatch.first - pendingA.begin());
    }
    offset += n;
    pendingA.erase(0, n);
    pendingB.erase(0, n);
  }
}

std::string Printable(std::string_view bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    // The backslash is escaped too, as \x5C, so a \x in the result is never text of the file
    // itself.
    if (c >= 32 && c < 127 && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown;
}

std::string Around(const std::string& path, uint64_t offset) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "(unreadable)";
  // Clamped at 0, since the unsigned subtraction would wrap. Offset 100 shows bytes 60 to 139.
  uint64_t from = offset > 40 ? offset - 40 : 0;
  std::fseek(f, static_cast<long>(from), SEEK_SET);
  char buffer[80];
  size_t n = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  return Printable(std::string_view(buffer, n));
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace bench
