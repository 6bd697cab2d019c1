/*
 * Tells the user where the text is after an early end, or removes a work file never written.
 */
#include "filter/in_place.h"

namespace filter {

void InPlace::SayWhereTheTextIs(const common::Messages& messages, std::string_view source,
                                std::string_view workFileName) {
  if (said_ || sourceReplaced) return;
  // Set before the writes, so a second call stays silent even if one of them ends the run.
  said_ = true;
  if (!sourceChanged) common::WriteLine(messages, "FILE ", source, " IS UNCHANGED");
  if (workFileComplete && workFile.UnderItsName()) {
    common::WriteLine(messages, "THE TRANSLATION IS KEPT IN ", workFileName);
  }
}

void InPlace::Ended(const common::Messages& messages, std::string_view source,
                    std::string_view workFileName) {
  if (translationBegun) {
    SayWhereTheTextIs(messages, source, workFileName);
  } else if (!workFileLeftBehind) {
    workFile.Delete();
  }
}

}  // namespace filter
