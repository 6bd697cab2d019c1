// What the benchmark prints and records: the table of each job with its targets, the
// figures as data for the charts, and the charts themselves, drawn by gnuplot.
#pragma once

#include <string>
#include <vector>

#include "bench/jobs.h"
#include "bench/options.h"

namespace bench {

/// The targets met and missed so far.
struct Verdict {
  int met = 0;
  int missed = 0;
  std::vector<std::string> misses;
};

/// "15 x AMD EPYC": the processors and their name.
std::string Machine();
/// Prints the table of a timed job and adds its targets to the verdict.
void PrintJob(const Job& job, const std::string& dir, Verdict* verdict);
/// Lets hyperfine time the commands of a job, as a second opinion.
void RunHyperfine(const Job& job, const Options& options);

/// One row of the growth check: our program at one size.
struct GrowthRow {
  std::string job;
  double mib;
  double seconds;
  double perUnit;  // seconds per 64 MiB
  double rssMiB;
};

/// Records the medians of the timed jobs as data (peers.tsv in the data directory).
void RecordPeers(const std::vector<Job>& jobs, const Options& options);
/// Records the rows of the growth check (growth.tsv in the data directory).
void RecordGrowth(const std::vector<GrowthRow>& rows, const Options& options);
/// Copies the recorded figures to the chart directory and draws them there with
/// gnuplot: peers.svg (each job on its own scale) and growth.svg.
int DrawCharts(const Options& options);

}  // namespace bench
