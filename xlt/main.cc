// xlt: the translations of trline, trbyte and trpipe, and conversions between character
// sets, with the conventions of iconv, sed -i and dos2unix.
//
// It reads the command line, prepares every translation once (a table error or an
// unknown character set stops it with status 2), and translates each input in turn;
// a file that fails is named on standard error and the others are still done (status 1).

#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_files.h"
#include "xlt/charset_conversion.h"
#include "xlt/options.h"
#include "xlt/run.h"
#include "xlt/table_file.h"
#include "xlt/tables.h"

namespace {

void Write(int fd, std::string_view text) { platform::WriteBuffer(fd, text.data(), text.size()); }

void Say(std::string_view line) {
  std::string text = "xlt: ";
  text.append(line).append("\n");
  Write(STDERR_FILENO, text);
}

// -l: the installed tables with what they do, then the character sets.
void List() {
  std::string text = "Installed tables (-T NAME):\n";
  for (const xlt::InstalledTable& table : xlt::InstalledTables(xlt::TableDirectories())) {
    std::string name = table.name;
    if (name.size() < 12) name.resize(12, ' ');
    text.append("  ").append(name).append(" ").append(table.description).append("\n");
  }
  text += "\nCharacter sets (-f NAME, -t NAME):\n";
  size_t width = 0;  // of the names on the line so far
  for (const std::string& set : xlt::CharacterSets()) {
    if (width > 0 && width + set.size() + 1 > 76) {
      text.push_back('\n');
      width = 0;
    }
    text.append(width == 0 ? "  " : " ").append(set);
    width += set.size() + 1;
  }
  text.push_back('\n');
  Write(STDOUT_FILENO, text);
}

int Main(const std::vector<std::string_view>& args) {
  xlt::Options options;
  try {
    options = xlt::ParseOptions(args);
  } catch (const xlt::UsageError& error) {
    Say(error.what());
    Write(STDERR_FILENO, "Try 'xlt --help' for more information.\n");
    return 2;
  }
  if (options.help) {
    Write(STDOUT_FILENO, xlt::HelpText());
    return 0;
  }
  if (options.version) {
    Write(STDOUT_FILENO, "xlt (XLT translation tools) " XLT_VERSION "\n");
    return 0;
  }
  if (options.list) {
    List();
    return 0;
  }
  xlt::Translations translations;
  try {
    translations = xlt::PrepareTranslations(options);
  } catch (const xlt::TableError& error) {
    Say(error.what());
    return 2;
  } catch (const xlt::ConversionRefused& error) {
    Say(error.what());
    return 2;
  }
  for (const std::string& warning : translations.warnings) Say(warning);
  return xlt::TranslateFiles(options, translations);
}

}  // namespace

int main(int argc, char** argv) {
  // iconv's transliteration (//TRANSLIT) takes its replacements from the locale's
  // character type, as iconv(1) does.
  std::setlocale(LC_CTYPE, "");
  // A file size limit is a failed write with its message (EFBIG), after which the file in
  // place is left as it was; its signal would kill the run with the new file half written
  // beside the old one.
  signal(SIGXFSZ, SIG_IGN);
  try {
    return Main(std::vector<std::string_view>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    Say("out of memory");
  } catch (const std::exception& error) {
    Say(error.what());
  }
  return 1;
}
