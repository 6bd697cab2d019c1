/*
 * Checks DOS name expansion, device names, ASCII case conversion and the translation of PATH. The
 * expansion tests run inside a temporary directory, since relative names take their start from the
 * host's working directory, and build the expected text from it.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ascii_case.h"

#include "tests/support/temp_dir.h"

using platform::Device;
using platform::DeviceOf;
using platform::FullPath;
using testing_support::TempDir;

namespace {
// The working directory the DOS way, in capitals, without a trailing backslash.
std::string Cwd(const TempDir& dir) {
  std::string prefix = platform::UpperCase(dir.DosPrefix());
  return prefix.substr(0, prefix.size() - 1);
}
}  // namespace

TEST(FullPath, ExpandsTheDosWay) {
  TempDir dir;
  std::string cwd = Cwd(dir);
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {
      {"Text.Doc", cwd + "\\TEXT.DOC"},
      {".\\a.txt", cwd + "\\A.TXT"},
      {"sub\\..\\a.txt", cwd + "\\A.TXT"},
      {"..\\a.txt", cwd.substr(0, cwd.rfind('\\')) + "\\A.TXT"},
      {"\\usr\\share\\a.txt", "C:\\USR\\SHARE\\A.TXT"},
      {"c:\\..\\..\\x", "C:\\X"},
      {"C:a.txt", cwd + "\\A.TXT"},
      {"D:\\A.TXT", "D:\\A.TXT"},
      {"d:a.txt", "D:\\A.TXT"},
      {"c:\\", "C:\\"},
      {"con", cwd + "\\CON"},
      {"\xe4.txt", cwd + "\\\xe4.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(FullPath(c.name).view(), c.expected) << c.name;
}

TEST(DirectoryPart, EndsWithTheLastBackslashOrColon) {
  EXPECT_EQ(platform::DirectoryPart("c:\\nodir\\a.txt").view(), "c:\\nodir\\");
  EXPECT_EQ(platform::DirectoryPart("c:a.txt").view(), "c:");
  EXPECT_EQ(platform::DirectoryPart("a.txt").view(), "");
}

TEST(CaseConversion, TouchesOnlyAsciiLetters) {
  EXPECT_EQ(platform::UpperCase("abz\xe4[`{"), "ABZ\xe4[`{");
  EXPECT_EQ(platform::LowerCase("ABZ\xc4@["), "abz\xc4@[");
  EXPECT_TRUE(platform::EqualIgnoringCase("Clock$", "CLOCK$"));
  // The two bytes are a lower and upper case pair in Latin-1, yet they count as different here.
  EXPECT_FALSE(platform::EqualIgnoringCase("\xe4", "\xc4"));
}

TEST(DeviceOf, TakesTheWholeNameInAnyCase) {
  EXPECT_EQ(DeviceOf("con"), Device::kCon);
  EXPECT_EQ(DeviceOf("Con"), Device::kCon);
  EXPECT_EQ(DeviceOf("lpt4"), Device::kLpt4);
  EXPECT_EQ(DeviceOf("CLOCK$"), Device::kClock);
  EXPECT_EQ(DeviceOf("aux"), Device::kAux);
  // "c:\nul" and "nul " pass the length check and fail in the comparison, which strips neither a
  // drive nor a trailing space.
  for (const char* name : {"lpt5", "com5", "con.txt", "c:\\nul", "aux:", "", "nul "}) {
    EXPECT_EQ(DeviceOf(name), Device::kNone) << name;
  }
}

TEST(HostPathDirectories, PresentThePathTheDosWay) {
  // PATH the DOS way: each directory that a DOS path can spell, joined with ";".
  auto dosPath = [] {
    std::string list;
    for (const std::string& directory : platform::HostPathDirectories()) {
      if (!list.empty()) list += ';';
      list += platform::DosDirectoryFor(directory);
    }
    return list;
  };
  const char* saved = std::getenv("PATH");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv.
  std::string keep = saved ? saved : "";
  // The empty entries and those with ";" or "\" drop out. Of the four left, "/" becomes "C:\", and
  // the relative one gets no drive.
  setenv("PATH", "/usr/local/bin::/bin:/:relative/dir:/opt/x;y:/opt/a\\b:", 1);
  EXPECT_EQ(dosPath(), "C:\\USR\\LOCAL\\BIN;C:\\BIN;C:\\;RELATIVE\\DIR");
  unsetenv("PATH");
  EXPECT_EQ(dosPath(), "");
  if (saved) setenv("PATH", keep.c_str(), 1);
}
