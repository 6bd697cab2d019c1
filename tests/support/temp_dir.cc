/*
 * Gives a test its own directory and file helpers that take names relative to it. The constructor
 * settles the absolute path on which the helpers build, and may move the whole process into the
 * directory; the destructor moves back before it deletes the tree. Since the working directory is
 * shared by the process, entered directories have to be left in reverse order.
 */
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace fs = std::filesystem;

TempDir::TempDir(bool enter) : entered_(enter) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/xlt-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // In lower case, as the programs hold names, so that the host's spelling and the DOS
  // form agree and only the tests that want it exercise the case-insensitive lookup.
  std::string lower = pattern;
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
  // RENAME_NOREPLACE makes the rename fail if the lower-case name is taken; the directory then
  // keeps its mixed-case name.
  if (lower != pattern &&
      renameat2(AT_FDCWD, pattern.c_str(), AT_FDCWD, lower.c_str(), RENAME_NOREPLACE) == 0) {
    pattern = lower;
  }
  // An absolute path without symbolic links stays valid after the working directory changes.
  path_ = fs::canonical(pattern).string();
  if (entered_) {
    previous_ = fs::current_path().string();
    fs::current_path(path_);
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (entered_) fs::current_path(previous_, ignored);
  // Read-only entries inside must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

std::string TempDir::HostPath(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

// A path of /tmp/xlt-test-Ab gives c:\tmp\xlt-test-ab\, ready for a file name to be appended.
std::string TempDir::DosPrefix() const {
  std::string dos = "c:";
  for (char c : path_) dos += c == '/' ? '\\' : (c >= 'A' && c <= 'Z' ? char(c + 32) : c);
  return dos + "\\";
}

void TempDir::Write(std::string_view relative, std::string_view content, mode_t mode) const {
  fs::path file = HostPath(relative);
  fs::create_directories(file.parent_path());
  // A file left read-only by an earlier call could otherwise not be opened for writing, except by
  // root.
  if (fs::exists(file)) fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  // The stream's block has ended, so the content is written out before the mode may forbid
  // writing. Setting the mode explicitly also makes it independent of the umask.
  chmod(file.c_str(), mode);
}

std::string TempDir::Read(std::string_view relative) const {
  std::ifstream in(HostPath(relative), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool TempDir::Exists(std::string_view relative) const {
  struct stat info;
  // lstat looks at the entry itself, so a symbolic link counts even when its target is missing.
  return lstat(HostPath(relative).c_str(), &info) == 0;
}

void TempDir::MakeDirectory(std::string_view relative) const {
  fs::create_directories(HostPath(relative));
}

void TempDir::SetModificationTime(std::string_view relative, time_t when) const {
  // The first entry is the access time, the second the modification time; both become the same
  // whole second.
  struct timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, HostPath(relative).c_str(), times, 0);
}

time_t TempDir::ModificationTime(std::string_view relative) const {
  struct stat info;
  // A missing file gives 0, the same as a file stamped at the epoch.
  return stat(HostPath(relative).c_str(), &info) == 0 ? info.st_mtime : 0;
}

}  // namespace testing_support
