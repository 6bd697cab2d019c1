// The closing report: the finished file with its size and date stamp.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/messages.h"
#include "platform/bound_file.h"
#include "platform/short_string.h"

namespace filter {

/// The size in bytes of the bound file, or -1 when it cannot be opened.
int64_t GetFileSize(const platform::BoundFile& file);

/// The packed date stamp of the bound file, or 0 when it cannot be opened or its stamp
/// read.
uint32_t GetFileStamp(const platform::BoundFile& file);

/// A stamp as "7-Feb-94 09:05:08"; a month outside 1 to 12 shows as "???".
platform::String255 FormatFileStamp(uint32_t stamp);

/// trline's report, without a line end: "FILE name READY, SIZE n BYTES, r ROWS, stamp".
/// Writes nothing for the console.
void ReportTextResult(const common::Messages& messages, std::string_view name,
                      const platform::BoundFile& file, bool destinationIsFile, int64_t rows);

/// A file as the report shows it.
struct FileFacts {
  std::string_view name;
  int64_t size = -1;
  uint32_t stamp = 0;
};

/// trbyte's report: a SOURCE line and a FILE ... READY line. Nothing for the console.
void ReportBinaryResult(const common::Messages& messages, bool destinationIsFile,
                        const FileFacts& source, const FileFacts& result);

}  // namespace filter
