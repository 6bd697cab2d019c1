// One run of a file filter's engine: what the run hands it (the table, the source open,
// the destination created, their names for the messages) and the ends that the run's
// protocol fixes (a discarded destination, a close that failed).
#pragma once

#include <cstdint>
#include <string_view>

#include "common/messages.h"
#include "filter/command_line.h"
#include "platform/dos_file.h"
#include "platform/replacement.h"
#include "platform/work_file.h"
#include "table/translation_table.h"

namespace filter {

/// The files of an engine's run and what it is to do with them. The engine takes the two
/// handles over and closes them.
struct TranslationRun {
  const common::Messages& messages;
  const table::TranslationTable& table;
  /// How the text reaches the console, where the destination is CON.
  ConsoleOutput console;
  /// The source, open for reading from its start, and its name in the messages.
  platform::DosFile source{};
  std::string_view sourceName;
  /// The destination, created empty: a file or device, the work file, or the console
  /// (trline only), and its name in the messages.
  platform::DosFile destination{};
  std::string_view destinationName;
  /// The destination's binding, and the work file when it takes the destination's place.
  platform::BoundFile* destinationFile = nullptr;
  platform::WorkFile* workFile = nullptr;
  /// False for the console CON.
  bool destinationIsFile = true;
  /// The source's date stamp, for /k.
  uint32_t sourceStamp = 0;
  /// The source as the translation read it.
  platform::FileState sourceRead{};

  /// After the translation has closed the destination: deletes a file destination and
  /// writes "FILE " + its name + " DISCARDED".
  void DiscardDestination() const;
  /// The same after a full disk, writing "THE DISK IS FULL, FILE DISCARDED".
  void DiscardFullDestination() const;
  /// Ends the run with "FAILED TO CLOSE " + name + " PROPERLY" and "DISK FULL(?), FILE MAY
  /// BE TRUNCATED" when the destination's close gave an error; the file stays.
  void EndUnlessDestinationClosed(int closeResult) const;
};

/// Opens the source for reading (under the I/O check) and creates the destination: the
/// work file when given, else the bound file or device, or for CON the console (standard
/// error), or standard output with /n. A destination that cannot be created ends the run
/// with "FILE ACCESS TO ... DENIED" and the reason.
TranslationRun OpenTranslationRunOrEnd(const common::Messages& messages,
                                       const table::TranslationTable& table,
                                       const ConsoleOutput& console, const NamedFile& source,
                                       NamedFile& destination, platform::WorkFile* workFile,
                                       bool destinationIsFile);

}  // namespace filter
