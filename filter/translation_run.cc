/*
 * Sets up one translation, with its source open and its destination created, and words the ways it
 * can end badly. OpenTranslationRunOrEnd fills the TranslationRun, whose methods are for use once
 * the destination is closed. Both discards go through DeleteDestination, and
 * EndUnlessDestinationClosed returns only for a close result of 0.
 */
#include "filter/translation_run.h"

#include "filter/open_destination.h"
#include "platform/run.h"

namespace filter {

namespace {

void DeleteDestination(const TranslationRun& t) {
  // The work file must be tested first: destinationFile is set in that case too, and deleting it
  // would remove a file that was not this run's output.
  if (t.workFile) {
    t.workFile->Delete();
  } else if (t.destinationFile) {
    platform::DeleteFile(*t.destinationFile);
  }
}

}  // namespace

void TranslationRun::DiscardDestination() const {
  // OpenTranslationRunOrEnd sets destinationFile for the console as well, so this test keeps the
  // delete away from a device.
  if (!destinationIsFile) return;
  DeleteDestination(*this);
  common::WriteLine(messages, "FILE ", destinationName, " DISCARDED");
}

void TranslationRun::DiscardFullDestination() const {
  if (!destinationIsFile) return;
  DeleteDestination(*this);
  common::WriteLine(messages, "THE DISK IS FULL, FILE DISCARDED");
}

void TranslationRun::EndUnlessDestinationClosed(int closeResult) const {
  if (closeResult == 0) return;
  common::WriteLine(messages, "FAILED TO CLOSE ", destinationName, " PROPERLY");
  common::WriteLine(messages, "DISK FULL(?), FILE MAY BE TRUNCATED");
  platform::EndRun();
}

TranslationRun OpenTranslationRunOrEnd(const common::Messages& messages,
                                       const table::TranslationTable& table,
                                       const ConsoleOutput& console, const NamedFile& source,
                                       NamedFile& destination, platform::WorkFile* workFile,
                                       bool destinationIsFile) {
  // The result refers to the arguments instead of owning them, so messages, table, source and
  // destination must outlive it.
  TranslationRun translation{.messages = messages,
                          .table = table,
                          .console = console,
                          .sourceName = source.name,
                          .destinationName = destination.name,
                          .destinationFile = &destination.file,
                          .workFile = workFile,
                          .destinationIsFile = destinationIsFile};
  // The source's stamp and state are recorded before the destination is created, so they predate
  // anything this run writes.
  platform::xCheck(platform::OpenForReading(source.file, &translation.source));
  platform::GetStamp(translation.source, &translation.sourceStamp);
  platform::xCheck(platform::ReadState(translation.source, &translation.sourceRead));
  translation.destination = CreateDestinationOrEnd(messages, destination, workFile,
                                                   destinationIsFile, !console.throughStandardOutput);
  return translation;
}

}  // namespace filter
