// Files of the benchmark: whole or in blocks, compared, and shown where they differ.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace bench {

/// True when the path names something.
bool Exists(const std::string& path);
/// The size of a file; fails the benchmark when it is missing.
uint64_t FileSize(const std::string& path);
/// Writes a whole file; fails the benchmark when it cannot.
void WriteFile(const std::string& path, std::string_view bytes);
/// A whole file, or nothing when it cannot be read.
std::string ReadFile(const std::string& path);
/// dir/name.
std::string Path(const std::string& dir, const std::string& name);

/// A file read in blocks, without holding it.
class BlockReader {
 public:
  /// Opens the file; fails the benchmark when it cannot.
  explicit BlockReader(const std::string& path);
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;
  /// The next block; empty at the end.
  std::string_view Next();

 private:
  FILE* f_;
  char buffer_[1 << 16];
};

/// The offset of the first difference of two files, or nothing when they are equal.
std::optional<uint64_t> FirstDifference(const std::string& a, const std::string& b);
/// Bytes as printable text, others as \xNN.
std::string Printable(std::string_view bytes);
/// The bytes of a file around an offset, printable.
std::string Around(const std::string& path, uint64_t offset);
/// A number with a fixed count of decimals.
std::string Fixed(double value, int decimals);

}  // namespace bench
