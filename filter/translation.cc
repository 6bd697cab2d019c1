/*
 * Opens a translation's source, takes its date stamp and creates its destination, then hands both
 * on in one object with the run's settings. That object also carries the endings: two ways to
 * discard the destination, and a close check that ends the run on an error.
 */
#include "filter/translation.h"

#include "filter/open_destination.h"
#include "platform/run.h"

namespace filter {

void Translation::DiscardDestination() const {
  // The console is no file to delete, so nothing is deleted or written for it.
  if (!destinationIsFile) return;
  platform::DeleteFile(destinationName);
  common::WriteLine(messages, "FILE ", destinationName, " DISCARDED");
}

void Translation::DiscardFullDestination() const {
  if (!destinationIsFile) return;
  platform::DeleteFile(destinationName);
  common::WriteLine(messages, "THE DISK IS FULL, FILE DISCARDED");
}

void Translation::CheckDestinationClosed(int closeResult) const {
  if (closeResult == 0) return;
  common::WriteLine(messages, "FAILED TO CLOSE ", destinationName, " PROPERLY");
  common::WriteLine(messages, "DISK FULL(?), FILE MAY BE TRUNCATED");
  platform::EndRun();
}

// The result refers to the caller's messages, table and switches and only views the two names, so
// all of these must outlive it.
Translation OpenTranslation(const common::Messages& messages, const table::TranslationTable& table,
                            const FilterSwitches& switches, std::string_view source,
                            std::string_view destination, bool destinationIsFile) {
  Translation translation{.messages = messages,
                          .table = table,
                          .switches = switches,
                          .sourceName = source,
                          .destinationName = destination,
                          .destinationIsFile = destinationIsFile};
  platform::xCheck(platform::OpenForReading(source, &translation.source));
  platform::GetStamp(translation.source, &translation.sourceStamp);
  translation.destination =
      CreateDestination(messages, destination, destinationIsFile, !switches.noCrt);
  return translation;
}

}  // namespace filter
