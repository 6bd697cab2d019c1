// xlt_plain_lines TABLE: the plain algorithm of trline, the peer of its jobs of many
// translations. It reads a DOS text on standard input and writes each line with CR LF
// after applying every translation of the table in table order, each one searching the
// line again from its start: every occurrence of the from-string, left to right and
// without overlap, becomes the to-string, and a line is cut to 255 characters. It takes
// the clean texts of the benchmark (every line ended by CR LF, no Ctrl-Z), and nothing
// else of trline's: no checks of the text or the table, no messages.

#include <cstdio>
#include <string>
#include <string_view>

#include "bench/options.h"
#include "bench/table_files.h"

namespace {

constexpr size_t kLineCapacity = 255;

void Translate(const bench::Translations& table, std::string* line, std::string* spare) {
  for (const auto& [from, to] : table) {
    if (from.empty()) continue;
    size_t at = line->find(from);
    if (at == std::string::npos) continue;
    spare->clear();
    size_t done = 0;
    for (; at != std::string::npos; at = line->find(from, done)) {
      spare->append(*line, done, at - done);
      spare->append(to);
      done = at + from.size();
    }
    spare->append(*line, done, std::string::npos);
    if (spare->size() > kLineCapacity) spare->resize(kLineCapacity);
    line->swap(*spare);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) bench::Fail("usage: xlt_plain_lines TABLE < in > out");
  const bench::Translations table = bench::ReadTable(argv[1]);
  if (table.empty()) bench::Fail(std::string("no translations in ") + argv[1]);
  std::string input, output, line, spare;
  char buffer[1 << 16];
  size_t start = 0;
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
    input.erase(0, start);
    input.append(buffer, n);
    start = 0;
    for (size_t end; (end = input.find("\r\n", start)) != std::string::npos; start = end + 2) {
      line.assign(input, start, end - start);
      Translate(table, &line, &spare);
      output += line;
      output += "\r\n";
    }
    if (output.size() >= sizeof buffer) {
      if (std::fwrite(output.data(), 1, output.size(), stdout) != output.size()) bench::Fail("cannot write");
      output.clear();
    }
  }
  if (start < input.size()) bench::Fail("the text does not end with CR LF");
  if (std::fwrite(output.data(), 1, output.size(), stdout) != output.size() || std::fflush(stdout) != 0) {
    bench::Fail("cannot write");
  }
  return 0;
}
