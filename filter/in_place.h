// What a run that translates a file into itself holds, from the moment it chose the work
// file to its end, and where the text is at every moment of it.
#pragma once

#include <string_view>

#include "common/messages.h"
#include "platform/dos_file.h"
#include "platform/file_lock.h"
#include "platform/work_file.h"

namespace filter {

/// An in-place run: the lock on its source, its work file, and, once the source is
/// replaced, the new source, whose lock the next run waits for.
struct InPlace {
  platform::FileLock sourceLock;
  platform::WorkFile workFile;
  platform::DosFile newSource;
  /// True when the work file was left by an earlier run, false when this run made it.
  bool workFileLeftBehind = false;
  /// True once the translation has begun to write the work file.
  bool translationBegun = false;
  /// True once the work file holds the whole translation.
  bool workFileComplete = false;
  /// True once the new text has taken the source's place.
  bool sourceReplaced = false;
  /// True when another program changed or replaced the source during the run.
  bool sourceChanged = false;

  /// After a stop, where the user finds the text, once: "FILE ... IS UNCHANGED" while the
  /// source holds its old text, "THE TRANSLATION IS KEPT IN ..." while the work file
  /// holds the whole new one and the source does not.
  void SayWhereTheTextIs(const common::Messages& messages, std::string_view source,
                         std::string_view workFileName);
  /// At any end of the run that is not READY: where the text is, once the translation
  /// has begun; before that, a work file this run made and never wrote goes again.
  void Ended(const common::Messages& messages, std::string_view source,
             std::string_view workFileName);

 private:
  bool said_ = false;
};

}  // namespace filter
