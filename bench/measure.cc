/*
 * Starts a command in a child process, waits for it, and turns the wait into a wall time and a
 * peak memory figure, which the functions at the end reduce to one number per command. The caller
 * appends each result to the command's runs, and the reductions read only that list. A child that
 * cannot start or ends with a nonzero status stops the whole benchmark, so a returned result comes
 * from a successful run.
 */
#include "bench/measure.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/files.h"
#include "bench/options.h"

namespace bench {

namespace {

// Runs a command in the directory, untimed; its failure fails the benchmark.
void RunUntimed(const std::vector<std::string>& command, const std::string& dir) {
  // execvp takes mutable pointers, hence the copy; args points into argv, which must not change
  // afterwards.
  std::vector<std::string> argv = command;
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) Fail("fork failed");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    execvp(args[0], args.data());
    // _exit skips the flush that exit would do on the child's copy of the parent's stdio buffers,
    // which would print pending text twice.
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Fail("\"" + command.front() + "\" failed in preparing a run");
  }
}

}  // namespace

Measurement Run(const Command& command, const std::string& dir) {
  if (!command.prepare.empty()) RunUntimed(command.prepare, dir);
  // The child opens this path after its chdir and the parent reads it without one, so dir must be
  // absolute.
  const std::string rssFile = dir + "/rss.tmp";
  std::vector<std::string> argv;
  const bool timed = access(kGnuTime, X_OK) == 0;
  if (timed) argv = {kGnuTime, "-f", "%M", "-o", rssFile};
  argv.insert(argv.end(), command.argv.begin(), command.argv.end());
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);

  // Removed before the clock starts, so that deleting a large old output is not timed.
  if (!command.output.empty()) std::remove(Path(dir, command.output).c_str());
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) Fail("fork failed");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int in = open(command.stdinPath.empty() ? "/dev/null" : command.stdinPath.c_str(), O_RDONLY);
    int flags = O_WRONLY | O_CREAT | O_TRUNC | (command.appendOutput ? O_APPEND : 0);
    int out = open(command.stdoutPath.empty() ? "/dev/null" : command.stdoutPath.c_str(), flags, 0644);
    int err = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) < 0) Fail("wait failed");
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Fail("\"" + command.label + "\" failed (status " + std::to_string(status) + ")");
  }
  Measurement m;
  m.seconds = std::chrono::duration<double>(end - start).count();
  if (timed) {
    m.rssKiB = std::atol(ReadFile(rssFile).c_str());
    std::remove(rssFile.c_str());
  }
  return m;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  // The list must not be empty. Sorted 1, 2, 3 gives values[1] = 2; sorted 1, 2, 3, 4 gives (2 +
  // 3) / 2 = 2.5.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MedianSeconds(const Command& command) {
  std::vector<double> values;
  for (const Measurement& m : command.runs) values.push_back(m.seconds);
  return Median(values);
}

long PeakRss(const Command& command) {
  long peak = 0;
  for (const Measurement& m : command.runs) peak = std::max(peak, m.rssKiB);
  return peak;
}

}  // namespace bench
