// A fresh temporary directory that a test works in: it becomes the working directory
// (drive C:'s current directory) and is removed with everything in it afterwards.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace testing_support {

class TempDir {
 public:
  /// Creates the directory and, unless enter is false, makes it the working directory.
  explicit TempDir(bool enter = true);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  /// The host path of the directory.
  const std::string& path() const { return path_; }
  /// The host path of an entry below it.
  std::string HostPath(std::string_view relative) const;
  /// The directory's full lower-case DOS path with a trailing backslash ("c:\tmp\x\").
  std::string DosPrefix() const;

  /// Writes a file (creating missing directories) with the given permission bits.
  void Write(std::string_view relative, std::string_view content, mode_t mode = 0644) const;
  /// The whole content of a file; empty when it is missing.
  std::string Read(std::string_view relative) const;
  bool Exists(std::string_view relative) const;
  void MakeDirectory(std::string_view relative) const;
  /// Sets a file's modification time.
  void SetModificationTime(std::string_view relative, time_t when) const;
  time_t ModificationTime(std::string_view relative) const;

 private:
  std::string path_;
  std::string previous_;
  bool entered_;
};

}  // namespace testing_support
