/*
 * Turns the measured runs into output: tables on the terminal, tab-separated records in the data
 * directory, and gnuplot charts drawn from those records. PrintJob judges each target and adds the
 * result to a Verdict that the caller shares between jobs. RecordPeers and RecordGrowth write the
 * rows, and DrawCharts can read them back in a later process, with PeersScript and GrowthScript
 * picking fields by position. A change to the column order therefore has to be made in the writer
 * and its script together. Except for DrawCharts, the job functions need the commands' runs to be
 * filled in already.
 */
#include "bench/report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include "bench/files.h"

namespace bench {
namespace {

// In KiB, the unit of Measurement::rssKiB, so the limit is 8192.
constexpr long kRssTargetKiB = 8 * 1024;

std::string TargetText(const Target& target) {
  switch (target.kind) {
    case Target::kFasterBy:
      return ">= " + Fixed(target.factor, 0) + "x faster";
    case Target::kAtMost:
      if (target.factor == 1) return "no slower";
      // The number of decimals follows the factor so that small ones keep their digits: 0.05 is
      // shown with two, 0.5 with one, 1.25 with two.
      return "<= " + Fixed(target.factor, target.factor < 0.1 ? 2 : target.factor < 1 ? 1 : 2) + "x its time";
    case Target::kAtLeastMBs:
      return ">= " + Fixed(target.factor, 0) + " MB/s";
  }
  return {};
}

// The ratio is our time divided by the peer's, so lower is better. A target of 4x faster is met at
// 0.25 or less; meeting a limit exactly counts as met.
bool Met(const Target& target, double ratio, double mbPerSecond) {
  switch (target.kind) {
    case Target::kFasterBy:
      return ratio <= 1 / target.factor;
    case Target::kAtMost:
      return ratio <= target.factor;
    case Target::kAtLeastMBs:
      return mbPerSecond >= target.factor;
  }
  return false;
}

const char* RoleName(Role role) {
  switch (role) {
    case Role::kOurs:
      return "ours";
    case Role::kPeer:
      return "peer";
    case Role::kFloor:
      return "floor";
    case Role::kInfo:
      return "info";
  }
  return "?";
}

// The text is kept only for a miss; the caller lists those after the totals.
void Count(bool ok, const std::string& what, Verdict* verdict) {
  if (ok) {
    ++verdict->met;
  } else {
    ++verdict->missed;
    verdict->misses.push_back(what);
  }
}

std::string Today() {
  char text[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(text, sizeof text, "%d %b %Y", std::localtime(&now));
  return text;
}

// Text for gnuplot between double quotes.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // Inside double quotes gnuplot treats the backslash as an escape, so it needs escaping as well
    // as the quote itself.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The rows of a recorded file, tab-separated, without its comment lines.
std::vector<std::vector<std::string>> ReadRows(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  const std::string text = ReadFile(path);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    // Empty fields are kept so that later columns hold their positions: two tabs in a row give an
    // empty field between them, and a tab at the end gives an empty last one.
    for (size_t from = 0;;) {
      const size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    rows.push_back(fields);
  }
  return rows;
}

// Keeps the lines that start with #, the ones ReadRows leaves out, and ends each with a newline
// even where the text lacks one.
std::string CommentLines(const std::string& text) {
  std::string comments;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (text[start] == '#') comments += text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return comments;
}

// Each job a panel of its own, its commands as bars on one scale of seconds: ours, the
// peers, and the floor.
std::string PeersScript(const std::vector<std::vector<std::string>>& rows, const std::string& svg,
                        const std::string& subtitle) {
  // The map sorts by job name, so the order of first appearance is kept apart and decides the
  // order of the panels.
  std::vector<std::string> order;
  std::map<std::string, std::vector<std::vector<std::string>>> byJob;
  for (const auto& row : rows) {
    // Fields up to index 7 are read below, so a shorter row is skipped.
    if (row.size() < 8) continue;
    if (!byJob.count(row[0])) order.push_back(row[0]);
    byJob[row[0]].push_back(row);
  }
  // Rounds up to whole rows of two panels: 9 jobs give (9 + 1) / 2 = 5 rows, and a height of 60 +
  // 230 * 5 = 1210.
  const size_t columns = 2, panels = order.size(), lines = (panels + columns - 1) / columns;
  std::string script;
  script += "set terminal svg size 1200," + std::to_string(60 + 230 * lines) +
            " dynamic font 'sans,11' background '#ffffff'\n";
  script += "set output " + Quoted(svg) + "\nset termoption noenhanced\n";
  script += "set multiplot layout " + std::to_string(lines) + "," + std::to_string(columns) + " title " +
            Quoted("Our programs against their peers and the floor, median seconds; " + subtitle) + "\n";
  script += "set style fill solid 0.85 border -1\nunset key\nset grid xtics\nset xrange [0:*]\n";
  script += "set xlabel 'seconds'\nset lmargin 34\nset offsets 0, graph 0.12, 0.5, 0.5\n";
  for (const std::string& job : order) {
    const auto& commands = byJob[job];
    std::string data = "$d";  // appended to, not prefixed: g++ 12 -O3 misreads a prefix as overlapping
    // The distance from the first element is the job's index and gives each data block its own
    // name. This works because job is a reference into order; a copy would have an unrelated
    // address.
    data += std::to_string(&job - &order[0]);
    script += data + " << EOD\n";
    for (size_t i = 0; i < commands.size(); ++i) {
      const auto& c = commands[i];
      const int color = c[3] == "ours" ? 0x2f7ed8 : c[3] == "floor" ? 0x999999 : c[3] == "info" ? 0xdddddd : 0xf28f43;
      // The fields are vertical position, seconds, colour and label. Positions count down, so with
      // four commands the first gets 3 and the last 0, which puts the first recorded command,
      // ours, at the top.
      script += std::to_string(commands.size() - 1 - i) + " " + c[4] + " " + std::to_string(color) + " " +
                Quoted(c[2]) + "\n";
    }
    script += "EOD\n";
    // Title and input size are the same in all rows of a job, so the first row supplies them.
    script += "set title " + Quoted(job + ": " + commands[0][1] + " (" + commands[0][7] + " MB)") + " font 'sans,10'\n";
    // Each box is centred at half the time with half the time as its half-width, so it runs from 0
    // to the measured seconds: 3 s gives centre 1.5, plus and minus 1.5. The second plot writes
    // the number at the bar's end.
    script += "set ytics () \nplot " + data +
              " using ($2/2):1:($2/2):(0.38):3:ytic(4) with boxxyerror lc rgb variable, " + data +
              " using 2:1:(sprintf(' %.3f', $2)) with labels left font 'sans,9'\n";
  }
  script += "unset multiplot\n";
  return script;
}

// The time per 64 MiB of each job at each size, and the peak memory.
std::string GrowthScript(const std::vector<std::vector<std::string>>& rows, const std::string& svg,
                         const std::string& subtitle) {
  std::vector<std::string> order;
  std::map<std::string, std::string> byJob;
  for (const auto& row : rows) {
    if (row.size() < 5) continue;
    if (!byJob.count(row[0])) order.push_back(row[0]);
    // Takes size, time per 64 MiB and peak memory; the plain median, field 2, is not plotted.
    // These become columns 1 to 3 of the data block.
    byJob[row[0]] += row[1] + " " + row[3] + " " + row[4] + "\n";
  }
  std::string script;
  script += "set terminal svg size 1200,520 dynamic font 'sans,11' background '#ffffff'\n";
  script += "set output " + Quoted(svg) + "\nset termoption noenhanced\n";
  script += "set multiplot layout 1,2 title " + Quoted("Growth of our programs: " + subtitle) + "\n";
  // Each job's block is defined once, before the first plot, and both panels draw from it.
  for (size_t j = 0; j < order.size(); ++j) script += "$g" + std::to_string(j) + " << EOD\n" + byJob[order[j]] + "EOD\n";
  // The measured sizes are a factor of 4 apart, so a base 2 scale spaces them evenly.
  script += "set logscale x 2\nset xlabel 'input MiB'\nset grid\nset key outside bottom center horizontal\n";
  for (int panel = 0; panel < 2; ++panel) {
    // Settings carry over from one panel to the next, so the second has to switch the logarithmic
    // time axis off again.
    script += panel == 0 ? "set title 'seconds per 64 MiB (flat: time grows in proportion)'\nset logscale y\nset ylabel 's per 64 MiB'\n"
                         : "set title 'peak resident memory (target: at most 8 MiB)'\nunset logscale y\nset ylabel 'MiB'\nset yrange [0:9]\n";
    script += "plot ";
    for (size_t j = 0; j < order.size(); ++j) {
      if (j > 0) script += ", ";
      script += "$g" + std::to_string(j) + " using 1:" + (panel == 0 ? "2" : "3") + " with linespoints lw 2 title " +
                Quoted(order[j]);
    }
    script += "\n";
  }
  script += "unset multiplot\n";
  return script;
}

}  // namespace

// Joins the number of processors online with the first model name listed. Where /proc/cpuinfo has
// no such line, the model stays "unknown CPU".
std::string Machine() {
  std::string model = "unknown CPU";
  std::string cpuinfo = ReadFile("/proc/cpuinfo");
  size_t at = cpuinfo.find("model name");
  if (at != std::string::npos) {
    size_t colon = cpuinfo.find(':', at), nl = cpuinfo.find('\n', at);
    // Skips the colon and the space after it, and stops before the newline.
    model = cpuinfo.substr(colon + 2, nl - colon - 2);
  }
  return std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " x " + model;
}

void PrintJob(const Job& job, const std::string& dir, Verdict* verdict) {
  const double mb = static_cast<double>(FileSize(Path(dir, job.input))) / 1e6;
  const double oursSeconds = MedianSeconds(job.commands[0]);
  std::printf("\n%s (%s, %.0f MB, %zu rounds)\n", job.title.c_str(), job.input.c_str(), mb,
              job.commands[0].runs.size());
  std::printf("| command | median s | MB/s | peak RSS MiB | ours/this | target | met |\n");
  std::printf("| --- | ---: | ---: | ---: | ---: | --- | --- |\n");
  for (size_t i = 0; i < job.commands.size(); ++i) {
    const Command& command = job.commands[i];
    const double seconds = MedianSeconds(command);
    const long rss = PeakRss(command);
    const bool ours = command.role == Role::kOurs;
    // The first command is ours, and a ratio to itself would say nothing, so its cell stays empty.
    std::string ratio = i == 0 ? "" : Fixed(oursSeconds / seconds, 3);
    std::string targetText, met;
    // A row can carry several targets; text and result are extended together so that their parts
    // line up across the two columns.
    auto add = [&](const std::string& text, bool ok) {
      targetText += (targetText.empty() ? "" : "; ") + text;
      met += (met.empty() ? "" : "; ") + std::string(ok ? "yes" : "NO");
    };
    if (i == 0) {
      // A peak of 0 means it was not measured, and that counts as a miss, so without GNU time this
      // target is not met.
      const bool ok = rss > 0 && rss <= kRssTargetKiB;
      add("RSS <= 8 MiB", ok);
      Count(ok, job.name + ": peak RSS", verdict);
    }
    for (const Target& target : job.targets) {
      // A throughput target concerns our program alone and goes on the first row whatever its peer
      // index holds; the other kinds go on the row of the peer they name.
      const bool mine = target.kind == Target::kAtLeastMBs ? i == 0 : target.peer == i;
      if (!mine) continue;
      // Throughput comes from our time even on a peer's row: 268 MB in 0.5 s is 536 MB/s.
      const bool ok = Met(target, oursSeconds / seconds, mb / oursSeconds);
      add(TargetText(target), ok);
      Count(ok, job.name + ": " + TargetText(target) + (target.kind == Target::kAtLeastMBs ? "" : " than " + command.label),
            verdict);
    }
    const std::string label = command.label + (command.role == Role::kFloor ? " (floor)" : "");
    std::printf("| %s%s%s | %.3f | %.0f | %s | %s | %s | %s |\n", ours ? "**" : "", label.c_str(), ours ? "**" : "",
                seconds, mb / seconds, rss ? Fixed(static_cast<double>(rss) / 1024, 1).c_str() : "?", ratio.c_str(),
                targetText.c_str(), met.c_str());
  }
}

void RunHyperfine(const Job& job, const Options& options) {
  std::string outputs;
  for (const Command& command : job.commands) outputs += " " + command.output;
  // The outputs are removed before each timed run, which matters for commands that append:
  // otherwise their files would grow from run to run.
  std::string shell = "cd '" + options.dataDir + "' && hyperfine --style basic --warmup 1 --runs " +
                      std::to_string(options.rounds) + " --prepare 'rm -f" + outputs + "'";
  for (const Command& command : job.commands) {
    std::string line;
    // Two shells read this text. The single quotes are for the inner one, which hyperfine starts
    // for the command.
    for (const std::string& arg : command.argv) line += "'" + arg + "' ";
    line += "< " + (command.stdinPath.empty() ? std::string("/dev/null") : command.stdinPath);
    line += command.appendOutput ? " >> " : " > ";
    line += command.stdoutPath.empty() ? "/dev/null" : command.stdoutPath;
    line += " 2>/dev/null";
    std::string quoted;
    for (char c : line) {
      // These four characters keep a meaning between the outer double quotes; the backslash lets
      // them reach hyperfine unchanged.
      if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
      quoted += c;
    }
    shell += " \"" + quoted + "\"";
  }
  std::printf("\n== hyperfine: %s\n", job.name.c_str());
  // hyperfine writes to the same stdout from another process, so our buffered heading has to go
  // out first.
  std::fflush(stdout);
  if (std::system(shell.c_str()) != 0) std::printf("(hyperfine failed or is missing)\n");
  for (const Command& command : job.commands) std::remove(Path(options.dataDir, command.output).c_str());
}

void RecordPeers(const std::vector<Job>& jobs, const Options& options) {
  // The first comment line later becomes the chart's subtitle, and the second names the columns.
  // Both start with # so that ReadRows passes over them.
  std::string text = "# xlt_bench, " + Today() + ", " + Machine() + ", medians of " + std::to_string(options.rounds) +
                     " rounds\n# job\ttitle\tcommand\trole\tmedian s\tMB/s\tpeak RSS MiB\tinput MB\n";
  for (const Job& job : jobs) {
    const double mb = static_cast<double>(FileSize(Path(options.dataDir, job.input))) / 1e6;
    for (const Command& command : job.commands) {
      const double seconds = MedianSeconds(command);
      // PeersScript reads these eight fields by index, and takes the role name in field 3 for the
      // bar's colour.
      text += job.name + "\t" + job.title + "\t" + command.label + "\t" + RoleName(command.role) + "\t" +
              Fixed(seconds, 4) + "\t" + Fixed(mb / seconds, 1) + "\t" +
              Fixed(static_cast<double>(PeakRss(command)) / 1024, 1) + "\t" + Fixed(mb, 0) + "\n";
    }
  }
  WriteFile(Path(options.dataDir, "peers.tsv"), text);
  std::printf("\nfigures recorded in %s\n", Path(options.dataDir, "peers.tsv").c_str());
}

void RecordGrowth(const std::vector<GrowthRow>& rows, const Options& options) {
  std::string text = "# xlt_bench --growth, " + Today() + ", " + Machine() + ", medians of " +
                     std::to_string(options.rounds) + " rounds\n# job\tMiB\tmedian s\ts per 64 MiB\tpeak RSS MiB\n";
  for (const GrowthRow& row : rows) {
    // GrowthScript picks fields 0, 1, 3 and 4 of this row by index.
    text += row.job + "\t" + Fixed(row.mib, 0) + "\t" + Fixed(row.seconds, 4) + "\t" + Fixed(row.perUnit, 4) + "\t" +
            Fixed(row.rssMiB, 1) + "\n";
  }
  WriteFile(Path(options.dataDir, "growth.tsv"), text);
  std::printf("\nfigures recorded in %s\n", Path(options.dataDir, "growth.tsv").c_str());
}

int DrawCharts(const Options& options) {
  // The shell is asked only when the usual path has no executable, so a gnuplot elsewhere on PATH
  // is found too.
  if (access("/usr/bin/gnuplot", X_OK) != 0 && std::system("command -v gnuplot >/dev/null 2>&1") != 0) {
    Fail("gnuplot is missing (Debian package gnuplot-nox)");
  }
  // A directory that already exists is fine. mkdir creates just the last component, so the parent
  // has to be there.
  if (mkdir(options.chartDir.c_str(), 0755) != 0 && errno != EEXIST) Fail("cannot create " + options.chartDir);
  int drawn = 0;
  for (const char* name : {"peers", "growth"}) {
    const std::string recorded = ReadFile(Path(options.dataDir, std::string(name) + ".tsv"));
    // One kind of record is enough: the other is reported and passed over.
    if (recorded.empty()) {
      std::printf("no recorded %s figures in %s: run the benchmark%s first\n", name, options.dataDir.c_str(),
                  std::string(name) == "growth" ? " with --growth" : "");
      continue;
    }
    const std::string data = Path(options.chartDir, std::string(name) + ".tsv");
    const std::string svg = Path(options.chartDir, std::string(name) + ".svg");
    // Has to come before ReadRows, which reads this copy and not the recorded file.
    WriteFile(data, recorded);
    std::string subtitle = CommentLines(recorded);
    // Drops the leading "# " and stops before the newline: for "# ab" the newline is at 4, so 4 -
    // 2 = 2 characters remain.
    subtitle = subtitle.substr(2, subtitle.find('\n') - 2);  // the first comment line
    const auto rows = ReadRows(data);
    const std::string script = std::string(name) == "peers" ? PeersScript(rows, svg, subtitle) : GrowthScript(rows, svg, subtitle);
    const std::string scriptPath = Path(options.dataDir, std::string(name) + ".gp");
    WriteFile(scriptPath, script);
    if (std::system(("gnuplot '" + scriptPath + "'").c_str()) != 0) Fail("gnuplot failed on " + scriptPath);
    std::printf("%s and %s drawn\n", data.c_str(), svg.c_str());
    ++drawn;
  }
  // Status 1 tells the caller that neither record held anything to draw.
  return drawn > 0 ? 0 : 1;
}

}  // namespace bench
