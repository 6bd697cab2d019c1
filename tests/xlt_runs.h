// How the tests of xlt run it: in a sandbox, with its bare table names found among the
// bundled tables of the source tree, never among tables installed on the machine.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/harness.h"

namespace e2e {

/// The bundled tables.
inline const std::string kXltTables = XLT_SOURCE_DIR "/tables";

/// Runs xlt in the sandbox with XLT_TABLES at the bundled tables.
inline RunResult RunXlt(const Sandbox& box, RunOptions options) {
  options.environment["XLT_TABLES"] = kXltTables;
  return box.Run("xlt", options);
}

/// Runs xlt in the sandbox with these arguments and standard input.
inline RunResult RunXlt(const Sandbox& box, std::vector<std::string> args, std::string input = "") {
  RunOptions options;
  options.args = std::move(args);
  options.input = std::move(input);
  return RunXlt(box, options);
}

}  // namespace e2e
