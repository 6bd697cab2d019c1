/*
 * Checks the DOS error numbers and the file contents that the DosFile calls leave behind, mostly
 * with real files in a fresh temporary directory, against which bare names are resolved. Where a
 * test needs a full disk or a record of reservations, it derives a host from PassThroughHost,
 * overrides a few calls and installs it with ScopedHost; calls then reach that object until the
 * scope ends. Calls starting with xWrite report failure by throwing, so a helper turns RunEnded
 * into an exit code that can be compared.
 */
#include "platform/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_files.h"
#include "platform/host_names.h"
#include "platform/stamp.h"
#include "tests/support/temp_dir.h"

using platform::DosFile;
using testing_support::TempDir;

TEST(OpenForReading, MapsHostFailuresToDosNumbers) {
  TempDir dir;
  dir.Write("a.txt", "abc");
  dir.MakeDirectory("sub");
  dir.Write("plain", "x");
  DosFile file;
  struct Case {
    std::string name;
    int result;
  } cases[] = {
      {"a.txt", 0},
      {"A.TXT", 0},
      {"missing.txt", 2},
      {"nodir\\a.txt", 3},
      {"plain\\a.txt", 3},  // a file on the way is no directory
      {"sub", 5},           // a directory is refused, though the host would open it
      {"d:\\a.txt", 3},
      {"nul", 0},
      {"clock$", 2},  // a device the host lacks is missing
  };
  for (const Case& c : cases) EXPECT_EQ(platform::OpenForReading(c.name, &file), c.result) << c.name;
}

TEST(ReadOnlyFiles, AreReadableButNeverTruncatedOrDeletedEvenAsRoot) {
  TempDir dir;
  // Root passes the host's permission checks, and unlink asks for rights on the directory rather
  // than on the file. The two refusals below therefore have to come from the mode bits themselves,
  // not from a failing host call.
  dir.Write("ro.txt", "keep", 0444);
  DosFile file;
  EXPECT_EQ(platform::OpenForReading("ro.txt", &file), 0);
  EXPECT_EQ(platform::CloseFile(file), 0);
  EXPECT_EQ(platform::CreateForWriting("ro.txt", &file), 5);
  EXPECT_EQ(platform::DeleteFile("ro.txt"), 5);
  EXPECT_EQ(dir.Read("ro.txt"), "keep");
}

TEST(CreateForWriting, CreatesWithTheLowerCaseNameAndRefusesDirectories) {
  TempDir dir;
  dir.MakeDirectory("sub");
  DosFile file;
  ASSERT_EQ(platform::CreateForWriting(dir.DosPrefix() + "new.txt", &file), 0);
  size_t written = 0;
  EXPECT_EQ(platform::WriteBlock(file, "hello", 5, &written), 0);
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(platform::CloseFile(file), 0);
  EXPECT_EQ(dir.Read("new.txt"), "hello");
  EXPECT_EQ(platform::CreateForWriting("sub", &file), 5);
  // A missing directory on the way is 3, unlike the 5 for a directory that stands where the file
  // should go.
  EXPECT_EQ(platform::CreateForWriting("nodir\\x.txt", &file), 3);
}

TEST(DeleteFile, NeverRemovesADeviceByItsDosOrItsHostName) {
  EXPECT_EQ(platform::DeleteFile("nul"), 5);
  EXPECT_EQ(platform::DeleteFile("NUL"), 5);
  // Drive C: is the host's root, so this spells /dev/null. DeviceOf does not know the name, and
  // the refusal has to rest on what the path leads to.
  EXPECT_EQ(platform::DeleteFile("c:\\dev\\null"), 5);
  // The results alone would not show that the node survived, so the host is asked directly.
  struct stat info;
  EXPECT_EQ(stat("/dev/null", &info), 0);
}

namespace {
// A disk that fills up at the third write.
class FullAtThirdWrite : public platform::PassThroughHost {
 public:
  ssize_t Write(int fd, const void* buffer, size_t count) override {
    // The counter also rises on refused calls, so the third write and those after it fail. Failure
    // is a negative errno, as the real host returns it.
    if (++writes >= 3) return -ENOSPC;
    return PassThroughHost::Write(fd, buffer, count);
  }
  int writes = 0;
};
}  // namespace

TEST(WriteBlock, AFullDiskStopsTheWriteShort) {
  TempDir dir;
  FullAtThirdWrite disk;
  // Declared after the disk, so it is destroyed first and the former host is back before the disk
  // object goes away.
  platform::ScopedHost installed(disk);
  DosFile file;
  ASSERT_EQ(platform::CreateForWriting("out.bin", &file), 0);
  size_t written = 0;
  EXPECT_EQ(platform::WriteBlock(file, "ab", 2, &written), 0);
  EXPECT_EQ(platform::WriteBlock(file, "cd", 2, &written), 0);
  // A full disk is no error number here: the result stays 0 and the count of 0 out of 2 bytes is
  // the sign. A caller that looks at the result alone would miss it.
  EXPECT_EQ(platform::WriteBlock(file, "ef", 2, &written), 0);
  EXPECT_EQ(written, 0u);
}

TEST(Stamps, SetAndGetThroughAnOpenFile) {
  TempDir dir;
  dir.Write("a.txt", "abc");
  DosFile file;
  ASSERT_EQ(platform::OpenForReading("a.txt", &file), 0);
  uint32_t stamp = platform::PackStamp({1999, 12, 31, 23, 59, 58});
  EXPECT_EQ(platform::SetStamp(file, stamp), 0);
  uint32_t read = 0;
  EXPECT_EQ(platform::GetStamp(file, &read), 0);
  EXPECT_EQ(read, stamp);
  // Starts at a value no file size has, so an output left untouched cannot pass.
  int64_t size = -1;
  EXPECT_EQ(platform::FileSize(file, &size), 0);
  EXPECT_EQ(size, 3);
}


TEST(OpenForReading, AFileNeverTakesTheNumberOfAClosedStandardHandle) {
  TempDir dir;
  dir.Write("a.txt", "abc");
  // Standard input closed, as by "<&-": the lowest free descriptor is 0.
  int savedInput = dup(0);
  // Must hold before descriptor 0 is closed, or there would be nothing to restore it from.
  ASSERT_GE(savedInput, 0);
  close(0);
  DosFile read, written;
  // Results are just stored until standard input is back: a failing ASSERT returns at once and
  // would leave descriptor 0 closed for the tests that follow. The second open meets a free 0 as
  // well, since the first file was moved above 2.
  int opened = platform::OpenForReading("a.txt", &read);
  int created = platform::CreateForWriting("b.txt", &written);
  dup2(savedInput, 0);
  close(savedInput);
  ASSERT_EQ(opened, 0);
  ASSERT_EQ(created, 0);
  EXPECT_GT(read.fd(), 2);
  EXPECT_GT(written.fd(), 2);
}

namespace {
// A disk that takes at most seven bytes a write, and fills up after a given count.
class SevenAtATime : public platform::PassThroughHost {
 public:
  explicit SevenAtATime(size_t room) : room_(room) {}
  ssize_t Write(int fd, const void* buffer, size_t count) override {
    if (room_ == 0) return -ENOSPC;
    // Cuts the request to the limit and to the room left, so the caller gets a short count and
    // must go on from there. With the zero case handled above, a request that is not empty takes
    // at least one byte.
    count = std::min({count, size_t{7}, room_});
    room_ -= count;
    return PassThroughHost::Write(fd, buffer, count);
  }

 private:
  size_t room_;
};

// Pieces of one to five bytes, more than one gathered write takes, and some empty.
std::vector<std::string> ManyPieces(std::string* joined) {
  std::vector<std::string> pieces;
  for (int i = 0; i < 3000; ++i) {
    // Lengths run 0 to 5 and repeat, 15 bytes in six pieces, so 3000 pieces hold 7500 bytes. The
    // letter changes with each piece, which makes a lost or swapped one show up in the comparison.
    pieces.push_back(std::string(static_cast<size_t>(i % 6), static_cast<char>('a' + i % 26)));
    *joined += pieces.back();
  }
  return pieces;
}

// The exit code of writing the pieces to out.bin, with the host given (or the real one).
int WriteGathered(const std::vector<std::string>& pieces, platform::HostFiles* host) {
  DosFile file;
  EXPECT_EQ(platform::CreateForWriting("out.bin", &file), 0);
  // The views point into the caller's strings, which must stay unchanged until the write is done.
  std::vector<std::string_view> views(pieces.begin(), pieces.end());
  // Empty when no host is given, which leaves the current one in place. Otherwise the former host
  // returns on either way out, the caught exception included.
  std::optional<platform::ScopedHost> installed;
  if (host) installed.emplace(*host);
  try {
    platform::xWriteAllGathered(file, views);
  } catch (const platform::RunEnded& end) {
    return end.exitCode;
  }
  return 0;
}
}  // namespace

TEST(xWriteAllGathered, WritesEveryPieceInOrderThroughShortWrites) {
  TempDir dir;
  std::string joined;
  const std::vector<std::string> pieces = ManyPieces(&joined);
  EXPECT_EQ(WriteGathered(pieces, nullptr), 0);
  EXPECT_EQ(dir.Read("out.bin"), joined);
  // Room that will not run out, so just the limit for each write applies. Creating out.bin again
  // empties it, so the second comparison cannot succeed on the bytes of the first run.
  SevenAtATime slow(SIZE_MAX);
  EXPECT_EQ(WriteGathered(pieces, &slow), 0);
  EXPECT_EQ(dir.Read("out.bin"), joined);
}

TEST(xWriteAllGathered, AFullDiskIsTheRunTimeError101) {
  TempDir dir;
  std::string joined;
  const std::vector<std::string> pieces = ManyPieces(&joined);
  SevenAtATime full(1000);
  EXPECT_EQ(WriteGathered(pieces, &full), 101);
  // What was written before the failure stays in the file. The limit falls on the end of a piece:
  // 66 rounds of 15 bytes make 990, and the next five pieces add 0+1+2+3+4; the piece after them
  // meets the full disk.
  EXPECT_EQ(dir.Read("out.bin"), joined.substr(0, 1000));
}

TEST(OpenForReading, AFifoOrADeviceNodeByItsPathIsNoFileAndNothingWaits) {
  TempDir dir;
  // A plain open of a FIFO for reading waits until a writer appears, so a call that opened it that
  // way would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(dir.HostPath("fifo").c_str(), 0644), 0);
  DosFile file;
  EXPECT_EQ(platform::OpenForReading("fifo", &file), 12);
  EXPECT_EQ(platform::CreateForWriting("fifo", &file), 12);
  EXPECT_EQ(platform::OpenForReading("\\dev\\zero", &file), 12);
  EXPECT_EQ(platform::CreateForWriting("\\dev\\null", &file), 12);
  EXPECT_EQ(platform::OpenForReading("nul", &file), 0);
}

TEST(CreateForWriting, NeverTruncatesAFileTheRunReadsNorWritesThroughADanglingLink) {
  TempDir dir;
  dir.Write("source.txt", "keep");
  DosFile source;
  ASSERT_EQ(platform::OpenForReading("source.txt", &source), 0);
  DosFile destination;
  // Another name for the same open file, through the descriptor's link under /proc. Comparing
  // names would not find it; the files themselves have to be compared.
  const std::string byDescriptor = "\\proc\\self\\fd\\" + std::to_string(source.fd());
  EXPECT_EQ(platform::CreateForWriting(byDescriptor, &destination), 12);
  EXPECT_EQ(platform::CreateForWriting("SOURCE.TXT", &destination), 12);
  EXPECT_EQ(dir.Read("source.txt"), "keep");
  ASSERT_EQ(platform::CloseFile(source), 0);
  ASSERT_EQ(platform::CreateForWriting("source.txt", &destination), 0);  // no longer read
  EXPECT_EQ(dir.Read("source.txt"), "");

  dir.MakeDirectory("elsewhere");
  // The target does not exist yet, and a creating open that followed the link would make it. The
  // target is relative to the link's own directory.
  ASSERT_EQ(symlink("elsewhere/victim.txt", dir.HostPath("d.txt").c_str()), 0);
  EXPECT_EQ(platform::CreateForWriting("d.txt", &destination), 12);
  EXPECT_FALSE(dir.Exists("elsewhere/victim.txt"));
}

TEST(CreateForWriting, ANewFileTakesTheAttributesToKeepBeforeItsFirstByte) {
  TempDir dir;
  platform::FileAttributes keep;
  keep.mode = 0640;
  // The process's own ids, so the change of owner succeeds without root.
  keep.owner = geteuid();
  keep.group = getegid();
  DosFile file;
  // With no umask to hide them, permission bits beyond 0640 would show in the check below.
  const mode_t previous = umask(0);
  ASSERT_EQ(platform::CreateForWriting("kept.txt", &file, &keep), 0);
  umask(previous);
  struct stat info;
  ASSERT_EQ(fstat(file.fd(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_size, 0);
}

namespace {
using platform::SpaceAhead;
constexpr size_t kMiB = size_t{1} << 20;

// A disk that records the space a file takes ahead and gives back, and takes every
// write without keeping its bytes, so that a test can write many mebibytes at no cost.
class SpaceLedger : public platform::PassThroughHost {
 public:
  // Claims the full count while the file stays empty. Gathered writes end here too, because
  // PassThroughHost sends their pieces through Write.
  ssize_t Write(int, const void*, size_t count) override { return static_cast<ssize_t>(count); }
  // Notes the request before answering, so a refused stretch is in the list as well.
  int Reserve(int, off_t offset, off_t length) override {
    reserved.push_back({offset, length});
    return reserveResult;
  }
  int FreeSpace(int, int64_t* bytes) override {
    *bytes = free;
    return 0;
  }
  int Truncate(int fd, off_t length) override {
    ++givenBack;
    return PassThroughHost::Truncate(fd, length);
  }
  std::vector<std::pair<off_t, off_t>> reserved;
  int reserveResult = 0;
  int64_t free = int64_t{1} << 40;
  int givenBack = 0;
};

// Writes `size` bytes to the file in blocks of 4096 bytes, or gathered in pieces of that
// size, and closes it.
void WriteAndClose(std::string_view name, size_t size, bool gathered) {
  static const std::string block(4096, 'x');
  DosFile file;
  ASSERT_EQ(platform::CreateForWriting(name, &file), 0);
  if (gathered) {
    // The same block viewed size / 4096 times: 40 MiB is 10240 pieces without more memory for the
    // bytes. The size must be a multiple of 4096, or the two ways would write different amounts.
    std::vector<std::string_view> pieces(size / block.size(), block);
    platform::xWriteAllGathered(file, pieces);
  } else {
    for (size_t at = 0; at < size; at += block.size()) platform::xWriteAll(file, block.data(), block.size());
  }
  EXPECT_EQ(platform::CloseFile(file), 0);
}
}  // namespace

TEST(SpaceAhead, ALargeFileTakesItsSpaceAStretchAtATimeAndGivesTheRestBack) {
  TempDir dir;
  using Stretches = std::vector<std::pair<off_t, off_t>>;
  constexpr off_t kFrom = SpaceAhead::kFrom, kStretch = SpaceAhead::kStretch;
  const int64_t roomy = int64_t{1} << 40;
  // One byte less than a stretch plus the space to be left free, so the check must turn the
  // reservation down before Reserve is called.
  const int64_t lowOnSpace = kStretch + SpaceAhead::kLeaveFree - 1;
  struct Case {
    const char* what;
    std::string name;
    size_t size;
    bool gathered;
    // Zero grants each request, a negative errno refuses. After a refusal no further stretch is
    // asked for, hence the single entry in that case.
    int reserveResult;
    int64_t free;
    Stretches stretches;
    int givenBack;
  } cases[] = {
      {"a small file", "out.bin", kMiB, false, 0, roomy, {}, 0},
      {"a large one", "out.bin", 70 * kMiB, false, 0, roomy,
       {{kFrom, kStretch}, {kFrom + kStretch, kStretch}, {kFrom + 2 * kStretch, kStretch}}, 1},
      // A thousand pieces a call: the first past the first mebibyte starts at 4 MiB.
      {"gathered", "out.bin", 40 * kMiB, true, 0, roomy,
       {{4 * kFrom, kStretch}, {4 * kFrom + kStretch, kStretch}}, 1},
      // A refusal may have taken part of the stretch: that part is given back too.
      {"a file system that cannot", "out.bin", 70 * kMiB, false, -EOPNOTSUPP, roomy,
       {{kFrom, kStretch}}, 1},
      {"a disk near full", "out.bin", 70 * kMiB, false, 0, lowOnSpace, {}, 0},
      {"a device", "nul", 70 * kMiB, false, 0, roomy, {}, 0},
  };
  for (const Case& c : cases) {
    unlink(dir.HostPath("out.bin").c_str());  // the truncation of an old one is no giving back
    SpaceLedger disk;
    disk.reserveResult = c.reserveResult;
    disk.free = c.free;
    platform::ScopedHost installed(disk);
    WriteAndClose(c.name, c.size, c.gathered);
    EXPECT_EQ(disk.reserved, c.stretches) << c.what;
    EXPECT_EQ(disk.givenBack, c.givenBack) << c.what;
  }
}

TEST(SpaceAhead, TheFileKeepsItsBytesItsSizeInBlocksAndTheStampSetBeforeTheClose) {
  TempDir dir;
  // Long enough for space to be taken ahead, yet ending soon after, so most of the stretch is
  // unused at the close.
  const size_t size = 2 * kMiB + 4096;
  const std::string bytes(size, 'x');
  const uint32_t stamp = platform::PackStamp({1999, 12, 31, 23, 59, 58});
  DosFile file;
  ASSERT_EQ(platform::CreateForWriting("out.bin", &file), 0);
  for (size_t at = 0; at < size; at += 4096) platform::xWriteAll(file, bytes.data() + at, 4096);
  // Set before the close on purpose: giving back the space truncates the file, which can move its
  // modification time, and the stamp has to survive that.
  ASSERT_EQ(platform::SetStamp(file, stamp), 0);
  ASSERT_EQ(platform::CloseFile(file), 0);
  EXPECT_EQ(dir.Read("out.bin"), bytes);
  struct stat info;
  ASSERT_EQ(stat(dir.HostPath("out.bin").c_str(), &info), 0);
  EXPECT_EQ(platform::StampFromTime(info.st_mtime), stamp);
  // Nothing of the stretch stays taken past the end (a file system may add a block of
  // its own bookkeeping).
  EXPECT_LE(static_cast<size_t>(info.st_blocks) * 512, size + 64 * 1024);
}
