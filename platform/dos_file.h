// DOS file handles on the host: open, create, read, write, close, delete, size and date
// stamps, each returning the DOS I/O result (0 on success). Devices open as their host
// counterparts; CON reads standard input and writes the console (standard error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/host_files.h"
#include "platform/run.h"
#include "platform/space_ahead.h"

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
  friend int WriteBlock(DosFile&, const void*, size_t, size_t*);
  friend void xWriteAllGathered(DosFile&, std::span<const std::string_view>, CodeLocation);
  friend int SetStamp(DosFile&, uint32_t);
  void Release();

  int fd_ = -1;
  bool owned_ = false;
  Device device_ = Device::kNone;
  SpaceAhead space_;  // of a file created for writing
};

/// Opens a file or device for reading in read-only access mode. A directory is refused
/// with 5; a file the user may not read, and a FIFO, socket or device node reached by a
/// path, with 12 (without waiting for a writer).
int OpenForReading(std::string_view name, DosFile* file);

/// Creates a file, truncating an existing one, or opens a device, for writing; a file
/// that grows large gets its disk space ahead of the writes (SpaceAhead). A file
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

/// The attributes of the named file (mode, owner, group, extended attributes): the I/O
/// result.
int ReadFileAttributes(std::string_view name, FileAttributes* attributes);

}  // namespace platform
