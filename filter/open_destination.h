// Creating the destination of a translation, with the messages of a refusal.
#pragma once

#include <string_view>

#include "common/messages.h"
#include "filter/command_line.h"
#include "platform/dos_file.h"
#include "platform/work_file.h"

namespace filter {

/// Writes why the destination could not be created: "FILE ACCESS TO ... DENIED" and the
/// reason for the DOS error.
void ReportRefusal(const common::Messages& messages, std::string_view name, int code);

/// Creates the destination once the messages so far are out: the run's work file when
/// given, else the bound file or device, the console (standard error) for CON, or
/// standard output for CON without direct screen output (/n). A refusal writes its
/// messages and ends the run.
platform::DosFile CreateDestinationOrEnd(const common::Messages& messages, NamedFile& destination,
                                    platform::WorkFile* workFile, bool destinationIsFile,
                                    bool directScreen);

}  // namespace filter
