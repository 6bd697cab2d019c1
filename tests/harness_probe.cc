// A stand-in program for the harness's own test: tells which handles are terminals,
// asks twice for a line and reports the answers, and echoes its arguments.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  std::string args;
  for (int i = 1; i < argc; ++i) args += std::string(argv[i]) + ";";
  std::string handles = std::to_string(isatty(0)) + std::to_string(isatty(1)) +
                        std::to_string(isatty(2));
  dprintf(2, "args=%s ttys=%s\n", args.c_str(), handles.c_str());
  for (int question = 1; question <= 2; ++question) {
    if (isatty(0)) tcflush(0, TCIFLUSH);
    dprintf(1, "ANSWER %d? ", question);
    std::string line;
    char c;
    while (read(0, &c, 1) == 1 && c != '\n') line += c;
    dprintf(2, "got=%s\n", line.c_str());
  }
  return 3;
}
