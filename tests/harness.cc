#include "tests/harness.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

size_t CountOccurrences(const std::string& text, const std::string& what) {
  if (what.empty()) return 0;
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Reads what is available on fd into sink; false once the writer has gone.
bool Drain(int fd, std::string* sink) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      sink->append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    return false;  // end of file, or EIO from a terminal whose last user has gone
  }
}

constexpr uid_t kNobody = 65534;

// Drops root to user and group 65534 with no supplementary groups; false on failure.
bool DropToNobody() {
  return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
         setresuid(kNobody, kNobody, kNobody) == 0;
}

// A report of AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer.
bool HasSanitizerReport(const std::string& text) {
  return text.find("==ERROR: ") != std::string::npos ||
         text.find(": runtime error: ") != std::string::npos;
}

}  // namespace

bool UnprivilegedRunsPossible(std::string_view program) {
  if (geteuid() != 0) return true;
  const std::string path = ProgramPath(program);
  pid_t pid = fork();
  if (pid == 0) {
    _exit(DropToNobody() && access(path.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ProgramPath(std::string_view program) {
  std::string dir = XLT_PROGRAM_DIR;
  return dir + "/" + std::string(program);
}

RunResult Sandbox::Run(std::string_view program, std::vector<std::string> args,
                       std::string input) const {
  RunOptions options;
  options.args = std::move(args);
  options.input = std::move(input);
  return Run(program, options);
}

namespace {

// The channels between the tests and a program: a pseudo-terminal where a handle is on
// one, pipes for the others. The parent's ends are non-blocking.
struct Channels {
  int master = -1, slave = -1;
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};

  explicit Channels(const RunOptions& options) {
    if (options.terminalInput || options.terminalOutput || options.terminalError) {
      struct winsize size = {24, options.terminalColumns, 0, 0};
      if (openpty(&master, &slave, nullptr, nullptr, options.terminalColumns > 0 ? &size : nullptr) != 0) {
        throw std::runtime_error("openpty failed");
      }
      // Bytes exactly as written (no LF to CR LF on output), no echo of typed answers,
      // line input as a person's terminal gives it.
      struct termios mode;
      tcgetattr(slave, &mode);
      mode.c_oflag &= ~OPOST;
      mode.c_lflag &= ~(ECHO | ECHONL);
      mode.c_lflag |= ICANON;
      tcsetattr(slave, TCSANOW, &mode);
    }
    if (!options.terminalInput && pipe(in) != 0) throw std::runtime_error("pipe");
    if (!options.terminalOutput && options.outputFile.empty() && pipe(out) != 0) {
      throw std::runtime_error("pipe");
    }
    if (!options.terminalError && pipe(err) != 0) throw std::runtime_error("pipe");
  }
  // After the fork, the parent keeps its ends only.
  void CloseChildEnds() {
    for (int fd : {slave, in[0], out[1], err[1]}) {
      if (fd >= 0) close(fd);
    }
    for (int fd : {in[1], out[0], err[0], master}) {
      if (fd >= 0) SetNonBlocking(fd);
    }
  }
};

// Everything the child needs, made before the fork: tests start runs from several threads
// at once, and a child that allocates memory can wait for good on a lock that another
// thread held when it forked (the sanitizers' allocator is not made safe across fork).
struct Launch {
  std::string programPath;
  std::vector<std::string> argv;
  std::vector<std::string> environment;
  std::vector<char*> cargs;
  std::vector<char*> cenvironment;
  std::string directory;

  Launch(const Sandbox& box, std::string_view program, const RunOptions& options)
      : programPath(ProgramPath(program)),
        directory(options.directory.empty() ? box.path() : box.HostPath(options.directory)) {
    argv = {std::string(program)};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    for (std::string& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    const bool ownPath = !options.path.empty();
    const auto replaced = [&](std::string_view variable) {
      const std::string_view name = variable.substr(0, variable.find('='));
      return name == "TZ" || (ownPath && name == "PATH") ||
             options.environment.contains(std::string(name));
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!replaced(*entry)) environment.emplace_back(*entry);
    }
    if (ownPath && options.path != "<unset>") environment.push_back("PATH=" + options.path);
    for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);
    environment.push_back("TZ=UTC0");  // date stamps and clocks the tests can predict
    for (std::string& variable : environment) cenvironment.push_back(variable.data());
    cenvironment.push_back(nullptr);
  }
};

// In the child: the standard handles, the descriptors to inherit, the directory, the
// user and the limits as the options ask, then the program.
[[noreturn]] void StartChild(const RunOptions& options, const Channels& channels,
                             Launch& launch) {
  const int slave = channels.slave;
  if (slave >= 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
  }
  if (!options.inputFile.empty()) {
    int fd = open(options.inputFile.c_str(), O_RDONLY);
    dup2(fd, 0);
    close(fd);
  } else {
    dup2(options.terminalInput ? slave : channels.in[0], 0);
  }
  if (!options.outputFile.empty()) {
    const int mode = options.appendOutput ? O_APPEND : O_TRUNC;
    int fd = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | mode, 0644);
    dup2(fd, 1);
    close(fd);
  } else {
    dup2(options.terminalOutput ? slave : channels.out[1], 1);
  }
  dup2(options.errorToOutput ? 1 : options.terminalError ? slave : channels.err[1], 2);
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  for (const auto& [number, file] : options.filesOnDescriptors) {
    int fd = open(file.c_str(), O_RDONLY);
    if (fd != number) {
      dup2(fd, number);
      close(fd);
    }
  }
  for (int fd : options.closedHandles) close(fd);
  if (chdir(launch.directory.c_str()) != 0) _exit(126);
  if (options.removeDirectory && rmdir(launch.directory.c_str()) != 0) _exit(126);
  if (options.unprivileged && geteuid() == 0 && !DropToNobody()) _exit(125);
  signal(SIGPIPE, SIG_DFL);
  // As a shell leaves it: a program that passes the limit is killed unless it ignores
  // SIGXFSZ itself.
  signal(SIGXFSZ, SIG_DFL);
  if (options.fileSizeLimit >= 0) {
    struct rlimit limit = {static_cast<rlim_t>(options.fileSizeLimit),
                           static_cast<rlim_t>(options.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.memoryLimit >= 0) {
    struct rlimit limit = {static_cast<rlim_t>(options.memoryLimit),
                           static_cast<rlim_t>(options.memoryLimit)};
    setrlimit(RLIMIT_AS, &limit);
  }
  execve(launch.programPath.c_str(), launch.cargs.data(), launch.cenvironment.data());
  _exit(127);
}

// In the parent: feeds the input, collects the output, types the answers as prompts
// appear, and kills the program when the options say, until it has ended and its
// streams are closed. A program may end before it has read all of its input; writing on
// is then no error.
RunResult Pump(pid_t pid, const RunOptions& options, Channels& channels) {
  // Ignored once for the whole test process, never set back: with runs in several
  // threads, one run setting it back would let another's write to a program that has
  // ended kill the tests. (Each child sets it to the default before exec.)
  static const bool pipeSignalIgnored = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  (void)pipeSignalIgnored;
  int inFd = channels.in[1], outFd = channels.out[0], errFd = channels.err[0];
  const int master = channels.master;
  if (inFd >= 0 && options.input.empty()) {
    close(inFd);
    inFd = -1;
  }
  RunResult result;
  size_t inputSent = 0;
  size_t nextAnswer = 0;
  const auto started = std::chrono::steady_clock::now();
  auto deadline = started + std::chrono::seconds(options.timeoutSeconds);
  bool killPending = options.killAfter.has_value();
  const auto killAt = started + options.killAfter.value_or(std::chrono::microseconds(0));
  bool exited = false;
  int status = 0;
  for (;;) {
    // Type the next answer once its prompt is there.
    while (master >= 0 && nextAnswer < options.answers.size()) {
      const Answer& answer = options.answers[nextAnswer];
      size_t seenBefore = 0;
      for (size_t k = 0; k < nextAnswer; ++k) {
        if (options.answers[k].awaited == answer.awaited) ++seenBefore;
      }
      std::string shown = result.terminal + result.out + result.err;
      if (CountOccurrences(shown, answer.awaited) <= seenBefore) break;
      [[maybe_unused]] ssize_t n = write(master, answer.typed.data(), answer.typed.size());
      ++nextAnswer;
    }

    std::vector<struct pollfd> fds;
    if (inFd >= 0) fds.push_back({inFd, POLLOUT, 0});
    if (outFd >= 0) fds.push_back({outFd, POLLIN, 0});
    if (errFd >= 0) fds.push_back({errFd, POLLIN, 0});
    if (master >= 0) fds.push_back({master, POLLIN, 0});
    bool streamsOpen = outFd >= 0 || errFd >= 0;
    if (!streamsOpen && !exited) {
      exited = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (exited && !streamsOpen) {
      if (master >= 0) Drain(master, &result.terminal);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      result.timedOut = true;
      if (!exited) waitpid(pid, &status, 0);
      exited = true;
      break;
    }
    auto wait = std::chrono::microseconds(20'000);
    if (killPending && !exited) {
      auto now = std::chrono::steady_clock::now();
      if (now >= killAt) {
        kill(pid, options.killSignal);
        killPending = false;
      } else {
        wait = std::min(wait, std::chrono::duration_cast<std::chrono::microseconds>(killAt - now));
      }
    }
    struct timespec pause = {0, static_cast<long>(wait.count()) * 1000};
    ppoll(fds.data(), fds.size(), &pause, nullptr);
    if (inFd >= 0) {
      ssize_t n = write(inFd, options.input.data() + inputSent, options.input.size() - inputSent);
      if (n > 0) inputSent += static_cast<size_t>(n);
      if ((n < 0 && errno != EAGAIN) || inputSent == options.input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
    if (outFd >= 0 && !Drain(outFd, &result.out)) {
      close(outFd);
      outFd = -1;
    }
    if (errFd >= 0 && !Drain(errFd, &result.err)) {
      close(errFd);
      errFd = -1;
    }
    if (master >= 0) Drain(master, &result.terminal);
    if (!exited) exited = waitpid(pid, &status, WNOHANG) == pid;
  }
  for (int fd : {inFd, outFd, errFd, master}) {
    if (fd >= 0) close(fd);
  }
  result.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace

RunResult Sandbox::Run(std::string_view program, const RunOptions& options) const {
  Channels channels(options);
  Launch launch(*this, program, options);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) StartChild(options, channels, launch);
  channels.CloseChildEnds();
  std::thread beside;
  if (options.whileRunning) beside = std::thread(options.whileRunning, pid);
  RunResult result = Pump(pid, options, channels);
  if (beside.joinable()) beside.join();
  // A sanitizer's report fails the test that ran the program, whatever it checks.
  if (HasSanitizerReport(result.err) || HasSanitizerReport(result.terminal)) {
    ADD_FAILURE() << program << " reported:\n" << result.err << result.terminal;
  }
  return result;
}

std::string TabsToBlanks(std::string_view text) {
  std::string result;
  for (char c : text) result += c == '\t' ? std::string(8, ' ') : std::string(1, c);
  return result;
}

namespace {

// Every entry below a directory, by its path relative to it, as `describe` writes it from
// the entry's path and its lstat (or "<gone>").
std::map<std::string, std::string> Snapshot(
    const std::string& directory,
    const std::function<std::string(const std::filesystem::path&, const struct stat&)>& describe) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(directory, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    struct stat info;
    entries[it->path().lexically_relative(directory).string()] =
        lstat(it->path().c_str(), &info) != 0 ? "<gone>" : describe(it->path(), info);
  }
  return entries;
}

}  // namespace

std::string SnapshotDifference(const std::map<std::string, std::string>& expected,
                               const std::map<std::string, std::string>& actual) {
  std::string text;
  for (const auto& [entry, what] : actual) {
    if (!expected.contains(entry)) {
      text += "new " + entry + "\n";
    } else if (expected.at(entry) != what) {
      text += "changed " + entry + ": " + what.substr(0, 80) + "\n";
    }
  }
  for (const auto& [entry, what] : expected) {
    if (!actual.contains(entry)) text += "gone " + entry + "\n";
  }
  return text;
}

std::string FirstDifference(std::string_view actual, std::string_view expected) {
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  if (at == actual.size() && at == expected.size()) return "";
  const auto from = [at](std::string_view text) { return testing::PrintToString(std::string(text.substr(at, 40))); };
  return "at byte " + std::to_string(at) + " of " + std::to_string(actual.size()) + " (expected " +
         std::to_string(expected.size()) + "): " + from(actual) + ", expected " + from(expected);
}

std::string Attribute(const std::string& path, const char* name) {
  char value[1024];
  const ssize_t n = lgetxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "<none>" : std::string(value, static_cast<size_t>(n));
}

std::map<std::string, std::string> TreeSnapshot(const std::string& directory) {
  return Snapshot(directory, [](const std::filesystem::path& path, const struct stat& info) {
    std::error_code ignored;
    if (S_ISDIR(info.st_mode)) return std::string("<dir>");
    if (S_ISLNK(info.st_mode)) return "<link to " + std::filesystem::read_symlink(path, ignored).string() + ">";
    if (S_ISFIFO(info.st_mode)) return std::string("<fifo>");
    if (!S_ISREG(info.st_mode)) return std::string("<other>");
    char mode[8];
    snprintf(mode, sizeof mode, "%04o ", static_cast<unsigned>(info.st_mode & 07777));
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return mode + content.str();
  });
}

std::map<std::string, std::string> MetadataSnapshot(const std::string& directory) {
  return Snapshot(directory, [](const std::filesystem::path& path, const struct stat& info) {
    char facts[128];
    snprintf(facts, sizeof facts, "%06o %u:%u %lu links, written %lld.%09ld", info.st_mode,
             info.st_uid, info.st_gid, static_cast<unsigned long>(info.st_nlink),
             static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec);
    std::string entry = facts;
    char names[4096];
    const ssize_t length = llistxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(strlen(names + at)) + 1) {
      entry += std::string(", ") + (names + at) + "=" + Attribute(path, names + at);
    }
    return entry;
  });
}

HostRun RunHostCommand(const std::string& command, std::string_view input) {
  Sandbox box;
  box.Write("in", input);
  HostRun run;
  run.status =
      std::system(("cd '" + box.path() + "' && (export LC_ALL=C; " + command + ") < in > out").c_str());
  run.out = box.Read("out");
  return run;
}

bool HostHas(const std::string& command) {
  return std::system(("command -v '" + command + "' >/dev/null 2>&1").c_str()) == 0;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

off_t HostFileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

std::string WithShortPaths(const Sandbox& box, std::string text) {
  const std::string prefix = box.DosPrefix();
  for (size_t at; (at = text.find(prefix)) != std::string::npos;) {
    text.replace(at, prefix.size(), "~\\");
  }
  return text;
}


std::string Tidy(const Sandbox& box, const std::string& messages) {
  std::string text = messages;
  for (int line = 0; line < 2; ++line) {
    size_t end = text.find("\r\n");
    text.erase(0, end == std::string::npos ? text.size() : end + 2);
  }
  text = WithShortPaths(box, text);
  static const std::regex closing(
      " DATE: (Sun|Mon|Tue|Wed|Thu|Fri|Sat)-[0-9]{1,2}-[A-Z][a-z]+-[0-9]{4} "
      "[0-9]{2}:[0-9]{2}:[0-9]{2}   ELAPSED: [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{2}\r\n");
  text = std::regex_replace(text, closing, " DATE\r\n");
  static const std::regex stamp(
      "[0-9]{1,2}-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-[0-9]{2} "
      "[0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(text, stamp, "<stamp>");
}

}  // namespace e2e
