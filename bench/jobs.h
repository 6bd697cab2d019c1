// The jobs of the benchmark: their inputs and tables, the commands that do them (ours,
// the peers and the floor), the targets and the checks of our output.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/options.h"

namespace bench {

struct Target {
  enum Kind {
    kFasterBy,    // peer / ours >= factor
    kAtMost,      // ours / peer <= factor
    kAtLeastMBs,  // our input MB per second >= factor
  } kind;
  size_t peer;    // index of the peer's command (kFasterBy, kAtMost)
  double factor;
};

struct Job {
  std::string name;
  std::string title;
  std::string input;              // file name in the data directory
  std::vector<Command> commands;  // ours first
  std::vector<Target> targets;
  // A further check of our output; returns an empty string when it holds.
  std::function<std::string(const std::string& dir)> check;
  // Whether its input grows with --size (the growth check takes only those).
  bool scales = true;
};

/// The inputs of the jobs at one size of the large inputs.
struct Inputs {
  std::string words;      // CR LF text of words
  std::string wordsLf;    // the same with LF
  std::string words512;   // the input of the 512-word job
  std::string dense;      // dense code page text
  std::string pieces;     // the input of the 512-piece job
  std::string phrases;    // the input of the phrase job: words and phrases of the glossary
  std::string words25;    // lines of words of 25 a
  std::string distinct;   // lines of words of 24 letters a and b at random
  std::string runs248;    // lines of 248 a
  std::string runs100;    // lines of 100 a
};

/// The inputs of the jobs: the large ones of `mib`, those of the two 512 jobs of their
/// own sizes (the peers) or of `mib` as well (the growth check).
Inputs InputsOf(const Options& options, double mib, bool ownSizes);
/// Generates each input again where its recipe changed (a stamp file beside it) and
/// writes the tables and sed scripts.
void EnsureData(const Options& options, const std::vector<Inputs>& sizes);
/// The jobs, those of --only when it names some.
std::vector<Job> MakeJobs(const Options& options, const Inputs& inputs);

}  // namespace bench
