// What the fuzz targets share: a scratch directory for the files of the engines, reused
// from one input to the next, and the report of a mismatch. Their messages are kept in
// memory by testing_support::CapturedMessages.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/captured_messages.h"
#include "tests/support/temp_dir.h"

namespace fuzzing {

/// The fuzzer's scratch directory, made at the first call and kept to the end.
const testing_support::TempDir& ScratchDir();

/// Text with every byte outside printable ASCII written as \xNN, for reports.
std::string Printable(std::string_view text);

}  // namespace fuzzing
