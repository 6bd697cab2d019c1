// xlt_bench: the three programs against the tools people would use instead.
//
// Run by hand (bench/run does it), never by the tests. It generates its data from fixed
// seeds, checks first that each peer that does the same job gives our output byte for
// byte (a mismatch fails the benchmark), then runs every command of a job in turn, several
// rounds, and prints the medians, the throughput, the peak resident memory and the ratio
// of our time to each peer's and to the floor, with the targets and whether they are met.
// The figures are recorded in the data directory, and --chart draws them.
//
// Peak memory is what GNU time reports for the command (/usr/bin/time -f %M). The
// benchmark does not take ru_maxrss of a child it forks itself: a forked child inherits
// the high-water mark of its parent's resident set, and this process is larger than the
// programs it measures.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "bench/files.h"
#include "bench/jobs.h"
#include "bench/measure.h"
#include "bench/options.h"
#include "bench/report.h"

namespace bench {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// Every command once; each output that must equal ours is compared byte for byte. This
// run also brings the inputs into the page cache.
void CheckOutputs(Job& job, const std::string& dir) {
  std::printf("checking %-13s", job.name.c_str());
  std::fflush(stdout);
  for (Command& command : job.commands) Run(command, dir);
  const std::string ours = Path(dir, job.commands[0].output);
  for (const Command& command : job.commands) {
    if (!command.mustEqualOurs) continue;
    const std::string theirs = Path(dir, command.output);
    if (auto at = FirstDifference(ours, theirs)) {
      std::printf("\n");
      Fail("job " + job.name + ": our output differs from \"" + command.label + "\" at byte " +
           std::to_string(*at) + "\n  ours:   ..." + Around(ours, *at) + "\n  theirs: ..." + Around(theirs, *at));
    }
    std::printf(" = %s;", command.label.c_str());
  }
  if (job.check) {
    std::string problem = job.check(dir);
    if (!problem.empty()) Fail("job " + job.name + ": " + problem);
  }
  std::printf(" ok\n");
  for (const Command& command : job.commands) {
    if (!command.output.empty()) std::remove(Path(dir, command.output).c_str());
  }
}

// The commands in turn, round after round, each round starting one command further on so
// that no command always follows the same other.
void TimeJob(Job& job, const Options& options) {
  const size_t n = job.commands.size();
  for (int round = 0; round < options.rounds; ++round) {
    for (size_t k = 0; k < n; ++k) {
      Command& command = job.commands[(k + static_cast<size_t>(round)) % n];
      command.runs.push_back(Run(command, options.dataDir));
      if (!command.output.empty()) std::remove(Path(options.dataDir, command.output).c_str());
    }
  }
}

int RunPeers(const Options& options) {
  const Inputs inputs = InputsOf(options, options.sizeMiB, true);
  EnsureData(options, {inputs});
  std::vector<Job> jobs = MakeJobs(options, inputs);
  for (Job& job : jobs) CheckOutputs(job, options.dataDir);
  for (Job& job : jobs) {
    std::printf("timing %s ...\n", job.name.c_str());
    std::fflush(stdout);
    TimeJob(job, options);
  }
  Verdict verdict;
  std::printf("\nmachine: %s; medians of %d rounds; MB = 10^6 bytes of input\n", Machine().c_str(), options.rounds);
  for (const Job& job : jobs) PrintJob(job, options.dataDir, &verdict);
  std::printf("\ntargets met: %d of %d\n", verdict.met, verdict.met + verdict.missed);
  for (const std::string& miss : verdict.misses) std::printf("NOT MET: %s\n", miss.c_str());
  RecordPeers(jobs, options);
  if (options.hyperfine) {
    for (const Job& job : jobs) RunHyperfine(job, options);
  }
  return 0;
}

// Our programs alone at three sizes: the time should grow in proportion to the input and
// the peak memory not at all.
int RunGrowth(const Options& options) {
  const std::vector<double> sizes = {options.sizeMiB / 16, options.sizeMiB / 4, options.sizeMiB};
  std::vector<Inputs> inputs;
  for (double mib : sizes) inputs.push_back(InputsOf(options, mib, false));
  EnsureData(options, inputs);
  std::printf("\nmachine: %s; medians of %d rounds\n", Machine().c_str(), options.rounds);
  std::printf("| job | MiB | median s | s per 64 MiB | peak RSS MiB |\n| --- | ---: | ---: | ---: | ---: |\n");
  bool linear = true, flat = true;
  std::vector<std::string> problems;
  std::vector<GrowthRow> rows;
  std::vector<std::vector<Job>> bySize;
  for (const Inputs& each : inputs) bySize.push_back(MakeJobs(options, each));
  for (size_t j = 0; j < bySize[0].size(); ++j) {
    if (!bySize[0][j].scales) continue;
    std::vector<Command> ours;
    std::vector<std::string> files;
    for (size_t s = 0; s < sizes.size(); ++s) {
      ours.push_back(bySize[s][j].commands[0]);
      files.push_back(bySize[s][j].input);
    }
    for (Command& command : ours) Run(command, options.dataDir);  // warm the cache
    for (int round = 0; round < options.rounds; ++round) {
      for (Command& command : ours) {
        command.runs.push_back(Run(command, options.dataDir));
        std::remove(Path(options.dataDir, command.output).c_str());
      }
    }
    const std::string& name = bySize[0][j].name;
    std::vector<double> perUnit;
    std::vector<long> rss;
    for (size_t s = 0; s < sizes.size(); ++s) {
      const double seconds = MedianSeconds(ours[s]);
      const double mib = static_cast<double>(FileSize(Path(options.dataDir, files[s]))) / kMiB;
      perUnit.push_back(seconds / mib * 64);
      rss.push_back(PeakRss(ours[s]));
      rows.push_back({name, mib, seconds, perUnit.back(), static_cast<double>(rss.back()) / 1024});
      std::printf("| %s | %.0f | %.3f | %.3f | %.1f |\n", name.c_str(), mib, seconds, perUnit.back(),
                  static_cast<double>(rss.back()) / 1024);
    }
    // Linear: the largest input costs no more per byte than the smallest, within noise.
    if (perUnit.back() > perUnit.front() * 1.25) {
      linear = false;
      problems.push_back(name + ": time per byte grows");
    }
    // Flat: the peak memory at the largest size is the smallest one's, within 256 KiB, and
    // at most 8 MiB.
    if (rss.back() > rss.front() + 256 || rss.back() > 8 * 1024) {
      flat = false;
      problems.push_back(name + ": memory grows or passes 8 MiB");
    }
  }
  std::printf("\ntime linear: %s; memory flat: %s\n", linear ? "yes" : "NO", flat ? "yes" : "NO");
  for (const std::string& problem : problems) std::printf("NOT MET: %s\n", problem.c_str());
  RecordGrowth(rows, options);
  return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  const Options options = ParseOptions(argc, argv);
  if (options.chart) return DrawCharts(options);
  // Bytes are bytes for sed and tr, and the programs' messages stay as they are.
  setenv("LC_ALL", "C", 1);
  for (const char* program : {"trline", "trbyte", "trpipe", "xltgen", "xlt", "xlt_plain_lines"}) {
    if (access((options.binDir + "/" + program).c_str(), X_OK) != 0) {
      Fail(std::string("no ") + program + " in " + options.binDir + " (use --bin)");
    }
  }
  if (access(kGnuTime, X_OK) != 0) {
    std::fprintf(stderr, "xlt_bench: %s is missing (Debian package time): peak memory is not measured\n", kGnuTime);
  }
  return options.growth ? RunGrowth(options) : RunPeers(options);
}
