/*
 * Gathers a file's size and date stamp and words them for the closing messages. GetFileSize and
 * GetFileStamp each open the file, ask one question and close it again, and turn a failed open
 * into a value the callers can print around. ReportTextResult asks them itself, while
 * ReportBinaryResult prints facts its caller has already collected.
 */
#include "filter/report.h"

#include "platform/dos_file.h"
#include "platform/run.h"
#include "platform/stamp.h"

namespace filter {
namespace {

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Keeps the last two digits only: 7 gives "07", and 123 would give "23".
void AppendTwoDigits(platform::String255* text, int value) {
  text->Append(static_cast<char>('0' + value / 10 % 10));
  text->Append(static_cast<char>('0' + value % 10));
}

void WriteSizeAndStamp(const common::Messages& messages, int64_t size, uint32_t stamp) {
  // A size of -1 drops the SIZE part; 0 is a real size, that of an empty file, and is shown.
  if (size >= 0) common::Write(messages, ", SIZE ", size, " BYTES");
  common::Write(messages, ", ", FormatFileStamp(stamp));
}

}  // namespace

int64_t GetFileSize(const platform::BoundFile& name) {
  platform::DosFile file;
  if (platform::OpenForReading(name, &file) != 0) return -1;
  int64_t size = 0;
  platform::xCheck(platform::FileSize(file, &size));
  platform::xCheck(platform::CloseFile(file));
  return size;
}

uint32_t GetFileStamp(const platform::BoundFile& name) {
  platform::DosFile file;
  if (platform::OpenForReading(name, &file) != 0) return 0;
  uint32_t stamp = 0;
  // The file is open by now, so a failed stamp must not return early: the handle has still to be
  // closed below.
  if (platform::GetStamp(file, &stamp) != 0) stamp = 0;
  platform::xCheck(platform::CloseFile(file));
  return stamp;
}

platform::String255 FormatFileStamp(uint32_t stamp) {
  platform::StampFields f = platform::UnpackStamp(stamp);
  platform::String255 text;
  // The day takes no leading zero: 7 gives "7" and 17 gives "17".
  if (f.day >= 10) text.Append(static_cast<char>('0' + f.day / 10));
  text.Append(static_cast<char>('0' + f.day % 10));
  text.Append('-');
  // The range test guards the lookup, since month 0 or 13 would index outside the twelve names.
  text.Append(f.month >= 1 && f.month <= 12 ? kMonths[f.month - 1] : "???");
  text.Append('-');
  AppendTwoDigits(&text, f.year % 100);
  text.Append(' ');
  AppendTwoDigits(&text, f.hour);
  text.Append(':');
  AppendTwoDigits(&text, f.minute);
  text.Append(':');
  AppendTwoDigits(&text, f.second);
  return text;
}

void ReportTextResult(const common::Messages& messages, std::string_view name,
                      const platform::BoundFile& file, bool destinationIsFile, int64_t rows) {
  if (!destinationIsFile) return;
  common::Write(messages, "FILE ", name, " READY");
  int64_t size = GetFileSize(file);
  if (size >= 0) common::Write(messages, ", SIZE ", size, " BYTES");
  common::Write(messages, ", ", rows, " ROWS");
  common::Write(messages, ", ", FormatFileStamp(GetFileStamp(file)));
}

void ReportBinaryResult(const common::Messages& messages, bool destinationIsFile,
                        const FileFacts& source, const FileFacts& result) {
  if (!destinationIsFile) return;
  common::Write(messages, "SOURCE ", source.name);
  WriteSizeAndStamp(messages, source.size, source.stamp);
  common::EndLine(messages);
  common::Write(messages, "FILE ", result.name, " READY");
  WriteSizeAndStamp(messages, result.size, result.stamp);
  common::EndLine(messages);
}

}  // namespace filter
