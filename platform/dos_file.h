// DOS file handles on the host: open, create, read, write, close, delete, size and date
// stamps, each returning the DOS I/O result (0 on success). Devices open as their host
// counterparts; CON reads standard input and writes the console (standard error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/host_files.h"
#include "platform/run.h"

namespace platform {

/// An open DOS handle. Closing through CloseFile reports the result; a handle still open
/// when it is destroyed is closed silently, as DOS closes a program's handles at its end.
class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  /// A handle on one of the process's standard descriptors (0, 1, 2), never closed here.
  static DosFile Standard(int fd);

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  Device device() const { return device_; }

 private:
  friend int OpenForReading(std::string_view, DosFile*);
  friend int CreateForWriting(std::string_view, DosFile*, const FileAttributes*);
  friend int CloseFile(DosFile&);
  void Release();

  int fd_ = -1;
  bool owned_ = false;
  Device device_ = Device::kNone;
};

/// Opens a file or device for reading in read-only access mode. A directory is refused
/// with 5; a file the user may not read, and a FIFO, socket or device node reached by a
/// path, with 12 (without waiting for a writer).
int OpenForReading(std::string_view name, DosFile* file);

/// Creates a file, truncating an existing one, or opens a device, for writing. A file
/// with no write permission bit is refused with 5 even where the host would allow it; a
/// FIFO, socket or device node reached by a path, a symbolic link that leads nowhere and
/// a file this run has open for reading with 12, before anything is truncated. A new
/// file gets `keep`'s attributes, when given, before a byte is written to it.
int CreateForWriting(std::string_view name, DosFile* file,
                     const FileAttributes* keep = nullptr);

/// Reads up to count bytes; *got is 0 at the end of the file.
int ReadBlock(DosFile& file, void* buffer, size_t count, size_t* got);

/// Writes count bytes; *written tells how many reached the file. A full disk stops the
/// write short without an error, as on DOS; callers that need every byte test *written.
int WriteBlock(DosFile& file, const void* buffer, size_t count, size_t* written);

/// Under the I/O check: writes every byte, or stops the run with the run-time error (101
/// when the disk is full), reported at the caller's location.
void xWriteAll(DosFile& file, const void* buffer, size_t count,
               CodeLocation where = CodeLocation::Here());

/// xWriteAll for pieces of output that lie apart in memory: every byte of every piece, in
/// order, with one system call for up to a thousand pieces.
void xWriteAllGathered(DosFile& file, std::span<const std::string_view> pieces,
                       CodeLocation where = CodeLocation::Here());

/// Closes the handle and reports the result; the handle is closed either way.
int CloseFile(DosFile& file);

/// Deletes a file. A device is never removed (5), nor a read-only file, a directory or
/// any other host entry that is not a regular file (5). Deleting the run's work file ends
/// the run's claim on it.
int DeleteFile(std::string_view name);

/// The size in bytes of an open file (0 for a device).
int FileSize(DosFile& file, int64_t* size);

/// The packed date stamp of an open file (for a device, the time now).
int GetStamp(DosFile& file, uint32_t* stamp);

/// Sets the modification time of an open file to the stamp's local time; does nothing
/// for a device.
int SetStamp(DosFile& file, uint32_t stamp);

/// True when the names of two files (not devices) lead to one host file, through a link,
/// a hard link, /dev/fd or /proc. The source is held open meanwhile, so that a name
/// through a descriptor sees it where the translation will have it.
bool SameHostFile(std::string_view source, std::string_view destination);

/// True when the standard handle is the very regular file that the name leads to.
bool HandleIsFile(int handle, std::string_view name);

/// True when two handles are one regular file.
bool HandlesAreOneRegularFile(int a, int b);

/// True when two handles lead to one file, pipe or terminal.
bool HandlesShareOneFile(int a, int b);

/// How a run's claim on its work file went.
struct WorkFileClaim {
  /// 0, or the DOS error of the name: 12 for a link or any other entry that is not a
  /// regular file, 5 for a directory or one that may not be written, 3 for a missing path.
  int error = 0;
  /// True when a run that has finished left a file under the name (no run holds it).
  bool leftBehind = false;
};

/// Makes the named file the run's own work file, under an exclusive lock that other runs
/// respect until the run deletes it (or ends): a new file is created private to its
/// owner (mode 0600) and locked as it appears; a regular file found there (never through a
/// link) is taken once the run that holds it lets it go, and `waiting` is called once
/// before such a wait. While it waits nothing is changed; a file its holder deleted meanwhile
/// is not taken, a new one is created instead.
WorkFileClaim ClaimWorkFile(std::string_view name, const std::function<void()>& waiting);

/// Flushes the named file's data and entry to the disk (fsync): the I/O result.
int SyncFile(std::string_view name);

/// Flushes the directory that holds the named file to the disk: the I/O result.
int SyncDirectoryOf(std::string_view name);

/// The attributes of the named file (mode, owner, group, extended attributes): the I/O
/// result.
int ReadFileAttributes(std::string_view name, FileAttributes* attributes);

}  // namespace platform
