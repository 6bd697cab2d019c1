/*
 * Builds the settings in a fixed order: defaults taken from the binary's own location, then the
 * arguments from left to right, then the range checks, and last the absolute paths. A later
 * argument therefore overrides an earlier one, except that repeated job lists add up. Bad values
 * end the process through the same exit function that the rest of the benchmark uses for its
 * failures.
 */
#include "bench/options.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#ifndef XLT_BENCH_FIGURES
// The build may define this. The fallback is relative, so it is resolved against the directory the
// benchmark is started from.
#define XLT_BENCH_FIGURES "bench/figures"
#endif

namespace bench {
namespace {

void Usage() {
  // The defaults in this text are written by hand; change them together with the initial values in
  // Options.
  std::puts(
      "usage: xlt_bench [--size MIB] [--words512-size MIB] [--pieces-size MIB] [--everywhere-size MIB]\n"
      "                 [--density PERCENT] [--rounds N] [--dir DIR] [--bin DIR] [--only JOB,JOB...]\n"
      "                 [--growth] [--hyperfine] [--chart [--chart-dir DIR]]\n"
      "  --size MIB           size of the large inputs (default 256)\n"
      "  --words512-size MIB  size of the inputs of the words512 and phrases512 jobs (default 16)\n"
      "  --pieces-size MIB    size of the input of the pieces512 job (default 8)\n"
      "  --everywhere-size MIB\n"
      "                       size of the inputs of the everywhere-* jobs (default 2)\n"
      "  --density PERCENT    bytes from 128 up in the dense code page text (default 6)\n"
      "  --rounds N           timed rounds per command (default 5)\n"
      "  --dir DIR            data directory (default: bench-data beside the binary)\n"
      "  --bin DIR            directory of trline, trbyte, trpipe, xltgen, xlt, xlt_plain_lines\n"
      "                       (default: the binary's)\n"
      "  --only JOBS          lf-crlf, fox-wolf, cp437-utf8, one-byte, cp437-latin1, words512,\n"
      "                       dense-utf8, dense-latin1, pieces512, xlt-utf8, xlt-latin1-c,\n"
      "                       xlt-lf-crlf, xlt-words512, xlt-in-place, phrases512,\n"
      "                       everywhere-words25, everywhere-distinct, everywhere-lines,\n"
      "                       everywhere-grow\n"
      "  --growth             our programs at 1/16, 1/4 and all of --size: linear time,\n"
      "                       flat memory\n"
      "  --hyperfine          also time each job with hyperfine, as a second opinion\n"
      "  --chart              draw the figures of the last runs (peers and growth) with\n"
      "                       gnuplot: data and SVG into --chart-dir (default bench/figures)\n"
      "Each run records its figures in the data directory; --chart takes them from there.");
}

std::string SelfDir() {
  char path[4096];
  // readlink adds no terminating NUL, so the string below is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string self(path, static_cast<size_t>(n));
  // Drops the file name: /opt/x/xlt_bench gives /opt/x.
  return self.substr(0, self.rfind('/'));
}

}  // namespace

void Fail(const std::string& message) {
  std::fprintf(stderr, "xlt_bench: %s\n", message.c_str());
  // exit flushes stdout, so progress lines printed before the failure still appear.
  std::exit(1);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  options.binDir = SelfDir();
  // Set before the arguments are read: --bin alone does not move the data directory.
  options.dataDir = options.binDir + "/bench-data";
  options.chartDir = XLT_BENCH_FIGURES;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Captures i by reference and advances it, so the loop does not see the value as an option.
    // The next argument is taken as it stands, even if it begins with dashes.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "--size") {
      // atof returns 0 for text without a leading number, which the check after the loop rejects;
      // the other sizes and, through atoi, the rounds work the same way.
      options.sizeMiB = std::atof(value().c_str());
    } else if (arg == "--words512-size") {
      options.words512MiB = std::atof(value().c_str());
    } else if (arg == "--pieces-size") {
      options.piecesMiB = std::atof(value().c_str());
    } else if (arg == "--everywhere-size") {
      options.everywhereMiB = std::atof(value().c_str());
    } else if (arg == "--density") {
      options.densityPercent = std::atof(value().c_str());
    } else if (arg == "--rounds") {
      options.rounds = std::atoi(value().c_str());
    } else if (arg == "--dir") {
      options.dataDir = value();
    } else if (arg == "--bin") {
      options.binDir = value();
    } else if (arg == "--only") {
      std::string list = value();
      // Empty names are skipped: "a,,b" inserts a at start 0, nothing at start 2 and b at start 3,
      // then start becomes 5, past the size of 4, and the loop ends.
      for (size_t start = 0; start <= list.size();) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start) options.only.insert(list.substr(start, comma - start));
        start = comma + 1;
      }
    } else if (arg == "--growth") {
      options.growth = true;
    } else if (arg == "--hyperfine") {
      options.hyperfine = true;
    } else if (arg == "--chart") {
      options.chart = true;
    } else if (arg == "--chart-dir") {
      options.chartDir = value();
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      // Exits at once, so later arguments and the range checks are not reached.
      std::exit(0);
    } else {
      Usage();
      Fail("unknown option " + arg);
    }
  }
  // At least one round also guarantees that the median of a command's runs is never taken over an
  // empty list.
  if (options.sizeMiB <= 0 || options.words512MiB <= 0 || options.piecesMiB <= 0 || options.everywhereMiB <= 0 ||
      options.rounds < 1) {
    Fail("sizes and rounds must be positive");
  }
  if (options.densityPercent <= 0 || options.densityPercent >= 50) Fail("the density is a percentage below 50");
  // The commands run in the data directory: the paths are made absolute.
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) {
    for (std::string* path : {&options.dataDir, &options.binDir, &options.chartDir}) {
      // Started in /home/u, "data" becomes /home/u/data. An empty path has a NUL as its first
      // character, so it turns into the current directory.
      if ((*path)[0] != '/') *path = std::string(cwd) + "/" + *path;
    }
  }
  return options;
}

}  // namespace bench
