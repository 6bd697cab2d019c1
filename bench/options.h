// The benchmark's command line.
#pragma once

#include <set>
#include <string>

namespace bench {

struct Options {
  double sizeMiB = 256;        // the large inputs
  double words512MiB = 16;     // the input of the 512-word job (sed is slow there)
  double piecesMiB = 8;        // the input of the 512-piece job (sed is slower still)
  double everywhereMiB = 2;    // the inputs of the jobs whose translations occur everywhere
  double densityPercent = 6;   // of the bytes from 128 up in the dense code page text
  int rounds = 5;
  std::string dataDir;         // generated inputs, tables, outputs and recorded figures
  std::string binDir;          // where trline, trbyte, trpipe and xltgen are
  std::set<std::string> only;  // jobs to run; all when empty
  bool growth = false;         // the growth check instead of the peers
  bool hyperfine = false;      // also let hyperfine time each job
  bool chart = false;          // draw the recorded figures instead of measuring
  std::string chartDir;        // where the figures are drawn
};

/// Ends the benchmark with a message and status 1.
[[noreturn]] void Fail(const std::string& message);

/// The options of the command line; --help prints the usage and exits.
Options ParseOptions(int argc, char** argv);

}  // namespace bench
