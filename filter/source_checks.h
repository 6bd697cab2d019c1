// The checks a source passes before any data is touched: the table must be neither the
// source nor the destination, and the source must be a valid name that opens (and, for
// trline, looks like a text file).
#pragma once

#include <string_view>

#include "common/messages.h"
#include "filter/command_line.h"
#include "platform/bound_file.h"

namespace filter {

/// Ends the run with "DUPLICATE FILE NAME " when the table is the source or the
/// destination (compared as full lower-case paths).
void CheckDuplicateNames(const common::Messages& messages, std::string_view source,
                         std::string_view destination, std::string_view table);

/// True unless the file holds a control code other than 7, 9, 10, 12, 13, 27 before its
/// first Ctrl-Z, or a line longer than 254 characters with its CR LF (a file that does
/// not open counts as text).
bool IsTextFile(const platform::BoundFile& file);

/// trline's source check: refuses with a message and a beep, or returns with the name
/// as its full lower-case path (devices as typed). The console CON is refused with the
/// name as typed, " IS UNACCEPTABLE, " and `consoleRefusal`, without a beep.
void CheckTextSource(const common::Messages& messages, NamedFile* source,
                     std::string_view consoleRefusal);

/// Before trline rewrites a text in place: a text that goes on after its first Ctrl-Z
/// (a byte after it, the Ctrl-Z not the file's last byte) would lose what follows, so
/// "FILE ... GOES ON AFTER ITS END-OF-FILE MARK, NOT REPLACED" ends the run.
void RefuseTextThatGoesOnAfterItsEnd(const common::Messages& messages, const NamedFile& source);

/// trbyte's source check: as CheckTextSource without the text check.
void CheckBinarySource(const common::Messages& messages, NamedFile* source,
                       std::string_view consoleRefusal);

}  // namespace filter
