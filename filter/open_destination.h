// Creating the destination of the engines, with the messages of a refusal.
#pragma once

#include <span>
#include <string_view>

#include "common/messages.h"
#include "platform/dos_file.h"
#include "platform/text_out.h"

namespace filter {

/// Writes why the destination could not be created ("FILE ACCESS TO ... DENIED" and the
/// reason for the DOS error); always returns true (openFailed).
bool ReportRefusal(const common::Messages& messages, std::string_view name, int code);

/// Creates trline's destination through the caller's buffer: the named file or device,
/// the console (standard error) for CON, or standard output for CON without direct
/// screen output (/n). Returns true (openFailed) after the refusal's messages.
bool OpenTextDestination(const common::Messages& messages, platform::TextOut* stream,
                         std::string_view name, bool destinationIsFile, bool directScreen,
                         std::span<char> buffer);

/// Creates trbyte's destination file. Returns true (openFailed) after the messages.
bool OpenBinaryDestination(const common::Messages& messages, platform::DosFile* file,
                           std::string_view name);

}  // namespace filter
