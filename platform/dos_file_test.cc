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
#include "tests/support/faulty_disk.h"
#include "tests/support/temp_dir.h"

using platform::DosFile;
using testing_support::TempDir;

namespace {

// The file operations on a name bound as the programs bind a name they meet.
int OpenForReading(std::string_view name, DosFile* file) {
  return platform::OpenForReading(platform::BindName(name), file);
}
int CreateForWriting(std::string_view name, DosFile* file) {
  platform::BoundFile bound = platform::BindName(name);
  return platform::CreateForWriting(bound, file);
}
int DeleteFile(std::string_view name) { return platform::DeleteFile(platform::BindName(name)); }

}  // namespace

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
  for (const Case& c : cases) EXPECT_EQ(OpenForReading(c.name, &file), c.result) << c.name;
}

TEST(ReadOnlyFiles, AreReadableButNeverTruncatedOrDeletedEvenAsRoot) {
  TempDir dir;
  dir.Write("ro.txt", "keep", 0444);
  DosFile file;
  EXPECT_EQ(OpenForReading("ro.txt", &file), 0);
  EXPECT_EQ(platform::CloseFile(file), 0);
  EXPECT_EQ(CreateForWriting("ro.txt", &file), 5);
  EXPECT_EQ(DeleteFile("ro.txt"), 5);
  EXPECT_EQ(dir.Read("ro.txt"), "keep");
}

TEST(CreateForWriting, CreatesWithTheLowerCaseNameAndRefusesDirectories) {
  TempDir dir;
  dir.MakeDirectory("sub");
  DosFile file;
  ASSERT_EQ(CreateForWriting(dir.DosPrefix() + "new.txt", &file), 0);
  size_t written = 0;
  EXPECT_EQ(platform::WriteBlock(file, "hello", 5, &written), 0);
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(platform::CloseFile(file), 0);
  EXPECT_EQ(dir.Read("new.txt"), "hello");
  EXPECT_EQ(CreateForWriting("sub", &file), 5);
  EXPECT_EQ(CreateForWriting("nodir\\x.txt", &file), 3);
}

TEST(DeleteFile, NeverRemovesADeviceByItsDosOrItsHostName) {
  EXPECT_EQ(DeleteFile("nul"), 5);
  EXPECT_EQ(DeleteFile("NUL"), 5);
  EXPECT_EQ(DeleteFile("c:\\dev\\null"), 5);
  struct stat info;
  EXPECT_EQ(stat("/dev/null", &info), 0);
}

TEST(WriteBlock, AFullDiskStopsTheWriteShort) {
  TempDir dir;
  // The disk is full at the third write of the file.
  testing_support::FaultyDisk disk("out.bin");
  disk.Fail(testing_support::FaultyDisk::Call::kWrite, ENOSPC, 3);
  platform::ScopedHost installed(disk);
  DosFile file;
  ASSERT_EQ(CreateForWriting("out.bin", &file), 0);
  size_t written = 0;
  EXPECT_EQ(platform::WriteBlock(file, "ab", 2, &written), 0);
  EXPECT_EQ(platform::WriteBlock(file, "cd", 2, &written), 0);
  EXPECT_EQ(platform::WriteBlock(file, "ef", 2, &written), 0);
  EXPECT_EQ(written, 0u);
}

TEST(Stamps, SetAndGetThroughAnOpenFile) {
  TempDir dir;
  dir.Write("a.txt", "abc");
  DosFile file;
  ASSERT_EQ(OpenForReading("a.txt", &file), 0);
  uint32_t stamp = platform::PackStamp({1999, 12, 31, 23, 59, 58});
  EXPECT_EQ(platform::SetStamp(file, stamp), 0);
  uint32_t read = 0;
  EXPECT_EQ(platform::GetStamp(file, &read), 0);
  EXPECT_EQ(read, stamp);
  int64_t size = -1;
  EXPECT_EQ(platform::FileSize(file, &size), 0);
  EXPECT_EQ(size, 3);
}


TEST(OpenForReading, AFileNeverTakesTheNumberOfAClosedStandardHandle) {
  TempDir dir;
  dir.Write("a.txt", "abc");
  // Standard input closed, as by "<&-": the lowest free descriptor is 0.
  int savedInput = dup(0);
  ASSERT_GE(savedInput, 0);
  close(0);
  DosFile read, written;
  int opened = OpenForReading("a.txt", &read);
  int created = CreateForWriting("b.txt", &written);
  dup2(savedInput, 0);
  close(savedInput);
  ASSERT_EQ(opened, 0);
  ASSERT_EQ(created, 0);
  EXPECT_GT(read.fd(), 2);
  EXPECT_GT(written.fd(), 2);
}

namespace {
// A disk that takes at most seven bytes a write, of its first piece, and fills up after
// a given count.
class SevenAtATime : public platform::PassThroughHost {
 public:
  explicit SevenAtATime(size_t room) : room_(room) {}
  ssize_t Write(int fd, const struct iovec* pieces, int count) override {
    if (room_ == 0) return -ENOSPC;
    struct iovec piece = pieces[0];
    for (int i = 0; i < count && piece.iov_len == 0; ++i) piece = pieces[i];
    piece.iov_len = std::min({piece.iov_len, size_t{7}, room_});
    room_ -= piece.iov_len;
    return PassThroughHost::Write(fd, &piece, 1);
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
  EXPECT_EQ(CreateForWriting("out.bin", &file), 0);
  std::vector<std::string_view> views(pieces.begin(), pieces.end());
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
  ASSERT_EQ(mkfifo(dir.HostPath("fifo").c_str(), 0644), 0);
  DosFile file;
  EXPECT_EQ(OpenForReading("fifo", &file), 12);
  EXPECT_EQ(CreateForWriting("fifo", &file), 12);
  EXPECT_EQ(OpenForReading("\\dev\\zero", &file), 12);
  EXPECT_EQ(CreateForWriting("\\dev\\null", &file), 12);
  EXPECT_EQ(OpenForReading("nul", &file), 0);
}

// A binding holds the file it found, or none: what stands under the name later (a file
// that appeared, another file put in its place, a link) is not emptied, nor is anything
// written through a link.
TEST(CreateForWriting, EmptiesOnlyTheFileTheBindingFoundAndWritesThroughNoLink) {
  TempDir dir;
  DosFile file;
  platform::BoundFile missing = platform::BindName("new.txt");
  dir.Write("new.txt", "appeared");
  EXPECT_EQ(platform::CreateForWriting(missing, &file), 12);
  EXPECT_EQ(dir.Read("new.txt"), "appeared");

  dir.Write("old.txt", "bound");
  platform::BoundFile old = platform::BindName("old.txt");
  dir.Write("other.txt", "put in its place");
  ASSERT_EQ(rename(dir.HostPath("other.txt").c_str(), dir.HostPath("old.txt").c_str()), 0);
  EXPECT_EQ(platform::CreateForWriting(old, &file), 12);
  EXPECT_EQ(dir.Read("old.txt"), "put in its place");

  dir.Write("kept.txt", "bound");
  platform::BoundFile kept = platform::BindName("kept.txt");
  ASSERT_EQ(platform::CreateForWriting(kept, &file), 0);
  EXPECT_EQ(dir.Read("kept.txt"), "");
  ASSERT_EQ(platform::CloseFile(file), 0);

  dir.MakeDirectory("elsewhere");
  ASSERT_EQ(symlink("elsewhere/victim.txt", dir.HostPath("d.txt").c_str()), 0);
  EXPECT_EQ(CreateForWriting("d.txt", &file), 12);
  EXPECT_FALSE(dir.Exists("elsewhere/victim.txt"));
  dir.Write("x.txt", "x");
  platform::BoundFile swapped = platform::BindName("x.txt");
  ASSERT_EQ(unlink(dir.HostPath("x.txt").c_str()), 0);
  ASSERT_EQ(symlink("elsewhere/victim.txt", dir.HostPath("x.txt").c_str()), 0);
  EXPECT_EQ(platform::CreateForWriting(swapped, &file), 12);
  EXPECT_FALSE(dir.Exists("elsewhere/victim.txt"));
}

// A file gets the disk space its bytes need: none is taken ahead of the writes, where a
// quota or a run that is killed would leave it charged.
TEST(WriteBlock, TakesNoSpaceAheadOfTheWrites) {
  TempDir dir;
  const std::string block(1 << 16, 'x');
  DosFile file;
  ASSERT_EQ(CreateForWriting("big.bin", &file), 0);
  const size_t size = 40 << 20;
  for (size_t at = 0; at < size; at += block.size()) platform::xWriteAll(file, block.data(), block.size());
  struct stat info;
  ASSERT_EQ(fstat(file.fd(), &info), 0);
  EXPECT_EQ(static_cast<size_t>(info.st_size), size);
  // A file system may add a block or so of its own bookkeeping.
  EXPECT_LE(static_cast<size_t>(info.st_blocks) * 512, size + (1 << 20));
  EXPECT_EQ(platform::CloseFile(file), 0);
}
