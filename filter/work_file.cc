/*
 * Puts a translated text back under the name of its source. CopyWorkFile makes one attempt and
 * reports how it went; ReplaceSourceFromWorkFile repeats it and turns each outcome into a
 * deletion, a message or the end of the run. Replacing an existing source takes two attempts: the
 * first finds it and copies nothing, then it is deleted, and the second creates it anew.
 */
#include "filter/work_file.h"

#include <cstdint>

#include "common/prompts.h"
#include "platform/block_buffer.h"
#include "platform/dos_file.h"
#include "platform/durability.h"
#include "platform/run.h"

namespace filter {
namespace {

constexpr size_t kCopyBufferSize = 65'535;

}  // namespace

CopyStatus CopyWorkFile(std::string_view workFile, std::string_view target,
                        const platform::FileAttributes* keep) {
  // The host always has the memory DOS asked for; a failed allocation is still reported.
  const platform::BlockBuffer buffer = platform::NewBlockBuffer(kCopyBufferSize);
  if (!buffer) return CopyStatus::OutOfMemory;

  platform::DosFile work;
  if (platform::OpenForReading(workFile, &work) != 0) return CopyStatus::WorkFileLost;
  platform::DosFile probe;
  if (platform::OpenForReading(target, &probe) == 0) {
    platform::CloseFile(probe);
    platform::CloseFile(work);
    return CopyStatus::TargetExists;
  }
  platform::DosFile copy;
  if (platform::CreateForWriting(target, &copy, keep) != 0) {
    platform::CloseFile(work);
    return CopyStatus::TargetProtected;
  }

  CopyStatus status = CopyStatus::CopyDone;
  int64_t total = 0;
  // A work file of 200,000 bytes goes as three blocks of 65,535, one of 3,395 and an empty one
  // that ends the loop. A write shorter than its read ends it at once.
  for (;;) {
    size_t got = 0;
    platform::xCheck(platform::ReadBlock(work, buffer.get(), kCopyBufferSize, &got));
    size_t written = 0;
    if (platform::WriteBlock(copy, buffer.get(), got, &written) != 0) {
      platform::CloseFile(work);
      platform::CloseFile(copy);
      return CopyStatus::WriteFailed;
    }
    total += static_cast<int64_t>(written);
    if (got == 0 || written != got) break;
  }
  int64_t workSize = 0;
  platform::xCheck(platform::FileSize(work, &workSize));
  // A short write is no error by itself, so the sizes decide: 70,000 bytes written of 200,000 is a
  // full disk.
  if (workSize > total) status = CopyStatus::DiskFull;

  uint32_t stamp = 0;
  platform::GetStamp(work, &stamp);
  platform::xCheck(platform::CloseFile(work));
  // Set after the last write, since a later write would change the modification time again.
  if (platform::SetStamp(copy, stamp) != 0) status = CopyStatus::StampFailed;
  // A failed close also counts as a full disk but leaves the target in place.
  if (platform::CloseFile(copy) != 0) {
    status = CopyStatus::DiskFull;
  } else if (status == CopyStatus::DiskFull) {
    platform::xCheck(platform::DeleteFile(target));
  }
  return status;
}

void ReplaceSourceFromWorkFile(const common::Messages& messages, std::string_view source,
                               std::string_view workFile) {
  using common::WriteLine;
  // The new source keeps what the old one was besides its text.
  platform::FileAttributes attributes;
  // Read before the first attempt, because the source is gone by the second.
  const bool keep = platform::ReadFileAttributes(source, &attributes) == 0;
  bool sourceDeleted = false;
  // After a failure, where the user finds the text.
  auto sourceUnchanged = [&] { WriteLine(messages, "FILE ", source, " IS UNCHANGED"); };
  auto keptInWorkFile = [&] { WriteLine(messages, "THE TRANSLATION IS KEPT IN ", workFile); };
  // Only a successful deletion of the source leads to another attempt; the other cases return, or
  // break to the beep and the end of the run.
  for (;;) {
    switch (CopyWorkFile(workFile, source, keep ? &attributes : nullptr)) {
      case CopyStatus::CopyDone:
        // The new source is on the disk before the work file goes.
        platform::xCheck(platform::SyncFile(source));
        platform::xCheck(platform::SyncDirectoryOf(source));
        if (platform::DeleteFile(workFile) == 0) return;
        WriteLine(messages, "ERROR IN DELETING WORK FILE ", workFile);
        break;
      case CopyStatus::WorkFileLost:
        WriteLine(messages, "WORK FILE ", workFile, " HAS BEEN LOST");
        // On the second attempt the source is already deleted, and this message would be false.
        if (!sourceDeleted) sourceUnchanged();
        break;
      case CopyStatus::TargetExists:
        // The whole translation is on the disk before the source goes.
        platform::xCheck(platform::SyncFile(workFile));
        // Syncing a file does not cover its directory entry, so the directory is synced too.
        platform::xCheck(platform::SyncDirectoryOf(workFile));
        if (platform::DeleteFile(source) == 0) {
          sourceDeleted = true;
          continue;
        }
        WriteLine(messages, "FILE ", source, " CANNOT BE REWRITTEN");
        sourceUnchanged();
        break;
      case CopyStatus::TargetProtected:
        WriteLine(messages, "FILE ", source, " IS PROTECTED");
        keptInWorkFile();
        break;
      case CopyStatus::WriteFailed:
        WriteLine(messages, "ERROR IN WRITING TO ", source);
        keptInWorkFile();
        break;
      case CopyStatus::DiskFull:
        WriteLine(messages, "ERROR: DIKS PROBABLY FULL");
        keptInWorkFile();
        break;
      case CopyStatus::StampFailed:
        WriteLine(messages, "Warning, date stamp error in ", source);
        common::Beep(messages);
        // The one failure that returns to the caller; the work file stays.
        return;
      case CopyStatus::OutOfMemory:
        WriteLine(messages, "Out of memory");
        if (sourceDeleted) {
          keptInWorkFile();
        } else {
          sourceUnchanged();
        }
        break;
    }
    common::Beep(messages);
    platform::EndRun();
  }
}

}  // namespace filter
