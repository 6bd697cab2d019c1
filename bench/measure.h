// Running a command the way the benchmark times it: in the data directory, with its
// redirections, under GNU time for its peak memory.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Measurement {
  double seconds = 0;
  long rssKiB = 0;  // peak resident memory; 0 when unknown
};

/// What a command stands for in its job.
enum class Role {
  kOurs,   // the program measured
  kPeer,   // a tool that does the same job
  kFloor,  // copying the bytes, which no program that looks at them can beat
  kInfo,   // shown for information only
};

struct Command {
  std::string label;
  std::vector<std::string> argv;
  std::string stdinPath;   // empty: /dev/null
  std::string stdoutPath;  // empty: /dev/null
  bool appendOutput = false;
  std::string output;      // the file that holds the result
  std::vector<std::string> prepare;  // run before each run, untimed (inputs put back)
  Role role = Role::kPeer;
  bool mustEqualOurs = false;
  std::vector<Measurement> runs;
};

/// Where GNU time is.
inline constexpr const char* kGnuTime = "/usr/bin/time";

/// Runs the command in `dir` with its redirections (the output file removed first); GNU
/// time, when there, stands between to report the peak memory of the command alone. A
/// command that fails fails the benchmark.
Measurement Run(const Command& command, const std::string& dir);

/// The median of the values.
double Median(std::vector<double> values);
/// The median wall time of a command's runs.
double MedianSeconds(const Command& command);
/// The highest peak memory of a command's runs, in KiB.
long PeakRss(const Command& command);

}  // namespace bench
