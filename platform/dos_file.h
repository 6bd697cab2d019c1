// DOS file handles on the host: open, create, read, write, close, delete, size and date
// stamps, each returning the DOS I/O result (0 on success). Devices open as their host
// counterparts; CON reads standard input and writes the console (standard error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/bound_file.h"
#include "platform/dos_path.h"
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
  /// A handle that owns a descriptor this layer opened on a regular file.
  static DosFile Owning(int fd);

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  Device device() const { return device_; }

 private:
  friend int OpenForReading(const BoundFile&, DosFile*);
  friend int CreateForWriting(BoundFile&, DosFile*);
  friend int CloseFile(DosFile&);
  void Release();

  int fd_ = -1;
  bool owned_ = false;
  Device device_ = Device::kNone;
};

/// Opens the bound file or device for reading in read-only access mode. A directory is
/// refused with 5; a file the user may not read, and a FIFO, socket, device node or link
/// that stands under the name, with 12 (without waiting for a writer).
int OpenForReading(const BoundFile& name, DosFile* file);

/// Creates the bound file, or empties the one the binding found, or opens a device, for
/// writing; the binding then holds the file written. A file with no write permission bit
/// is refused with 5 even where the host would allow it; a FIFO, socket, device node or
/// link under the name, a symbolic link that leads nowhere, and any other file than the
/// one the binding found (one that appeared under the name, or took its place since)
/// with 12, before anything is emptied.
int CreateForWriting(BoundFile& name, DosFile* file);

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

/// Deletes the bound file. A device is never removed (5), nor a read-only file, a
/// directory, any other host entry that is not a regular file, or another file than the
/// one the binding holds (5).
int DeleteFile(const BoundFile& name);

/// The size in bytes of an open file (0 for a device).
int FileSize(DosFile& file, int64_t* size);

/// The packed date stamp of an open file (for a device, the time now).
int GetStamp(DosFile& file, uint32_t* stamp);

/// Sets the modification time of an open file to the stamp's local time; does nothing
/// for a device.
int SetStamp(DosFile& file, uint32_t stamp);

/// Flushes the file's data and entry to the disk (fsync): the I/O result.
int SyncFile(DosFile& file);

/// Flushes the directory that holds the bound name to the disk, so that its entries
/// last; where the directory cannot be opened to be flushed (one the user may write but
/// not read), the whole file system of `inIt`, a file open in it, is flushed instead.
int SyncDirectoryOf(const BoundFile& name, DosFile& inIt);

}  // namespace platform
