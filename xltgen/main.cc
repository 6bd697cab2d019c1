// xltgen: writes a translation table for trline, trbyte or trpipe to standard output.
//
// It reads the command line, builds the table (a character set conversion by iconv, or
// a line-end or tab table), fits it to the programs named, and writes it. Messages go
// to standard error; the exit status is 0 when the table was written and 1 otherwise.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "xltgen/charset.h"
#include "xltgen/failure.h"
#include "xltgen/fixed_tables.h"
#include "xltgen/mapping.h"
#include "xltgen/options.h"
#include "xltgen/table_writer.h"
#include "xltgen/targets.h"

namespace xltgen {
namespace {

Table BuildTable(const Options& options) {
  switch (options.mode) {
    case Mode::kLfToCrlf:
      return LfToCrlfTable(options.programs);
    case Mode::kCrlfToLf:
      return CrlfToLfTable(options.programs);
    case Mode::kTabs:
      return TabsTable(options.tabs);
    default:
      break;
  }
  Charset from(options.from);
  Charset to(options.to);
  return CharsetTable(from, to, {options.unmappable, options.replacement}, options.only);
}

std::vector<std::string> Header(const Options& options, const Table& table) {
  std::vector<std::string> header = {"Translation table for " + ProgramList(options.programs) +
                                     ", written by xltgen."};
  header.insert(header.end(), table.description.begin(), table.description.end());
  const size_t n = table.translations.size();
  header.push_back("It holds " + std::to_string(n) + (n == 1 ? " translation." : " translations."));
  return header;
}

void Write(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    throw Failure(std::string("cannot write the table: ") + std::strerror(errno));
  }
}

int Run(int argc, char** argv) {
  try {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const Options options = ParseOptions(args);
    if (options.mode == Mode::kHelp) {
      Write(HelpText());
      return 0;
    }
    if (options.mode == Mode::kVersion) {
      Write("xltgen (XLT translation tools) " XLT_VERSION "\n");
      return 0;
    }
    Table table = BuildTable(options);
    FitForPrograms(&table, options.programs);
    Write(WriteTable(Header(options, table), CanonicalCommandLine(options), table.translations));
    return 0;
  } catch (const UsageFailure& failure) {
    std::fprintf(stderr, "xltgen: %s\nTry 'xltgen --help' for more information.\n",
                 failure.what());
  } catch (const Failure& failure) {
    std::fprintf(stderr, "xltgen: %s\n", failure.what());
  }
  return 1;
}

}  // namespace
}  // namespace xltgen

int main(int argc, char** argv) { return xltgen::Run(argc, argv); }
