#include "filter/work_file.h"

#include <cstdint>

#include "common/prompts.h"
#include "platform/block_buffer.h"
#include "platform/dos_error.h"
#include "platform/run.h"

namespace filter {
namespace {

using common::WriteLine;

constexpr size_t kCopyBufferSize = 65'535;

// What the source is when the copy back begins.
enum class SourceNow { kAsRead, kChanged, kReadOnly, kAttributesUnreadable };

// Looks at the source once more: it must still be the file the translation read, and
// one that may be rewritten; *attributes receives what the new source is to keep.
SourceNow LookAtSource(const platform::BoundFile& source, const platform::FileState& read,
                       platform::FileAttributes* attributes) {
  platform::DosFile file;
  platform::FileState now;
  if (platform::OpenForReading(source, &file) != 0 || platform::ReadState(file, &now) != 0 ||
      !(now == read)) {
    return SourceNow::kChanged;
  }
  if (platform::ReadAttributes(file, attributes) != 0) return SourceNow::kAttributesUnreadable;
  // A file without a write permission bit is read-only, for root too.
  return (attributes->mode & 0222) == 0 ? SourceNow::kReadOnly : SourceNow::kAsRead;
}

// Says which of the source's attributes the new file could not be given.
void WriteNotKept(const common::Messages& messages, std::string_view source,
                  const platform::NotKept& lost) {
  switch (lost.what) {
    case platform::NotKept::kOwner:
      WriteLine(messages, "THE OWNER OF FILE ", source, " CANNOT BE KEPT");
      break;
    case platform::NotKept::kGroup:
      WriteLine(messages, "THE GROUP OF FILE ", source, " CANNOT BE KEPT");
      break;
    case platform::NotKept::kMode:
      WriteLine(messages, "THE MODE OF FILE ", source, " CANNOT BE KEPT");
      break;
    case platform::NotKept::kAttribute:
      if (lost.attribute.starts_with("system.posix_acl_")) {
        WriteLine(messages, "THE ACCESS CONTROL LIST OF FILE ", source, " CANNOT BE KEPT");
      } else if (lost.attribute.empty()) {
        WriteLine(messages, "THE ATTRIBUTES OF FILE ", source, " CANNOT BE KEPT");
      } else {
        WriteLine(messages, "THE ATTRIBUTE ", lost.attribute, " OF FILE ", source, " CANNOT BE KEPT");
      }
      break;
    case platform::NotKept::kNothing:
      break;
  }
}

// The end of a copy back that did not replace the source: where the text is, and for a
// failure a beep; the unfinished new source goes as the run ends.
struct EndOfCopyBack {
  const common::Messages& messages;
  InPlace& inPlace;
  std::string_view source;
  std::string_view workFileName;

  /// After a failure's message.
  [[noreturn]] void Failed() const {
    inPlace.SayWhereTheTextIs(messages, source, workFileName);
    common::Beep(messages);
    platform::EndRun();
  }
  /// After a signal that is to end the run: it takes effect once the new file, if any,
  /// is gone.
  [[noreturn]] void Interrupted(platform::Replacement* replacement) const {
    if (replacement) replacement->Abandon();
    inPlace.SayWhereTheTextIs(messages, source, workFileName);
    common::FlushMessages(messages);
    platform::EndRun();
  }
};

}  // namespace

CopyStatus CopyWorkFile(platform::DosFile& workFile, platform::DosFile& copy,
                        const platform::HeldSignals& signals) {
  // The host always has the memory DOS asked for; a failed allocation is still reported.
  const platform::BlockBuffer buffer = platform::NewBlockBuffer(kCopyBufferSize);
  if (!buffer) return CopyStatus::OutOfMemory;
  int64_t total = 0;
  for (;;) {
    size_t got = 0;
    platform::xCheck(platform::ReadBlock(workFile, buffer.get(), kCopyBufferSize, &got));
    if (got == 0) break;
    size_t written = 0;
    if (platform::WriteBlock(copy, buffer.get(), got, &written) != 0) return CopyStatus::WriteFailed;
    total += static_cast<int64_t>(written);
    if (written != got) return CopyStatus::DiskFull;
    if (signals.arrived()) return CopyStatus::Interrupted;
  }
  int64_t workSize = 0;
  platform::xCheck(platform::FileSize(workFile, &workSize));
  if (workSize > total) return CopyStatus::DiskFull;
  uint32_t stamp = 0;
  platform::GetStamp(workFile, &stamp);
  platform::xCheck(platform::CloseFile(workFile));
  return platform::SetStamp(copy, stamp) == 0 ? CopyStatus::CopyDone : CopyStatus::StampFailed;
}

void ReplaceSourceFromWorkFile(const common::Messages& messages, NamedFile& source,
                               std::string_view workFileName, InPlace& inPlace,
                               const platform::FileState& read,
                               const platform::HeldSignals& signals) {
  const std::string_view name = source.name;
  const EndOfCopyBack end{messages, inPlace, name, workFileName};

  // The whole translation is on the disk before anything of the source is touched.
  platform::xCheck(inPlace.workFile.Sync());
  if (!inPlace.workFile.UnderItsName()) {
    inPlace.workFileComplete = false;
    WriteLine(messages, "WORK FILE ", workFileName, " HAS BEEN LOST");
    end.Failed();
  }
  platform::FileAttributes attributes;
  switch (LookAtSource(source.file, read, &attributes)) {
    case SourceNow::kChanged:
      inPlace.sourceChanged = true;
      WriteLine(messages, "FILE ", name, " HAS CHANGED, NOT REPLACED");
      end.Failed();
    case SourceNow::kReadOnly:
      WriteLine(messages, "FILE ", name, " CANNOT BE REWRITTEN");
      end.Failed();
    case SourceNow::kAttributesUnreadable:
      WriteNotKept(messages, name, {platform::NotKept::kAttribute, {}});
      end.Failed();
    case SourceNow::kAsRead:
      break;
  }

  if (signals.arrived()) end.Interrupted(nullptr);
  // The new file goes again with `replacement` unless it takes the source's place.
  platform::Replacement replacement;
  if (const int begun = replacement.Begin(source.file); begun != 0) {
    if (platform::DosErrorFor(-begun, platform::HostOp::kModify) == platform::dos::kDiskWriteError) {
      WriteLine(messages, "ERROR: DIKS PROBABLY FULL");
    } else {
      WriteLine(messages, "FILE ", name, " CANNOT BE REWRITTEN");
    }
    end.Failed();
  }
  platform::DosFile work;
  platform::xCheck(inPlace.workFile.OpenForReading(&work));
  const CopyStatus status = CopyWorkFile(work, replacement.file(), signals);
  switch (status) {
    case CopyStatus::Interrupted:
      end.Interrupted(&replacement);
    case CopyStatus::OutOfMemory:
      WriteLine(messages, "Out of memory");
      end.Failed();
    case CopyStatus::WriteFailed:
      WriteLine(messages, "ERROR IN WRITING TO ", name);
      end.Failed();
    case CopyStatus::DiskFull:
      WriteLine(messages, "ERROR: DIKS PROBABLY FULL");
      end.Failed();
    default:
      break;
  }
  if (const platform::NotKept lost = replacement.Keep(attributes);
      lost.what != platform::NotKept::kNothing) {
    WriteNotKept(messages, name, lost);
    end.Failed();
  }
  platform::xCheck(platform::SyncFile(replacement.file()));
  if (signals.arrived()) end.Interrupted(&replacement);
  const int placed = replacement.PutInPlace(&source.file, read);
  if (placed != 0) {
    inPlace.sourceChanged = placed == platform::Replacement::kChanged;
    if (inPlace.sourceChanged) {
      WriteLine(messages, "FILE ", name, " HAS CHANGED, NOT REPLACED");
    } else {
      WriteLine(messages, "FILE ", name, " CANNOT BE REWRITTEN");
    }
    end.Failed();
  }
  inPlace.sourceReplaced = true;
  inPlace.newSource = std::move(replacement.file());

  // The new entry is on the disk before the work file goes; where it cannot be flushed,
  // the work file stays.
  if (platform::SyncDirectoryOf(source.file, inPlace.newSource) != 0) {
    WriteLine(messages, "THE TRANSLATION IS KEPT IN ", workFileName);
    return;
  }
  if (status == CopyStatus::StampFailed) {
    WriteLine(messages, "Warning, date stamp error in ", name);
    common::Beep(messages);
    return;
  }
  if (inPlace.workFile.Delete() != 0) {
    WriteLine(messages, "ERROR IN DELETING WORK FILE ", workFileName);
    common::Beep(messages);
    platform::EndRun();
  }
}

}  // namespace filter
