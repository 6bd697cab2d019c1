// The end-to-end harness: runs a built program in a fresh directory with given files,
// arguments and standard input, or with its standard handles on a pseudo-terminal where
// a person answers its prompts, and hands back the exit code and every byte it wrote.
#pragma once

#include <sys/types.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace e2e {

/// The two file filters, for the tests that hold both to one rule.
inline constexpr const char* kFileFilters[] = {"trline", "trbyte"};

/// The work file of an in-place run, in the working directory.
inline const std::string kWorkFile = "xltwrk$$.tmp";

/// A table that turns every tab into eight blanks, in both file filters.
inline const std::string kTabTable = "9\r\n32 32 32 32 32 32 32 32\r\n";

/// What kTabTable makes of a text.
std::string TabsToBlanks(std::string_view text);

/// The path of a built program: "trline", "trbyte", "trpipe", "xltgen" or "xlt".
std::string ProgramPath(std::string_view program);

/// A line typed on the terminal once the awaited text has appeared (once more than it
/// had for the answers before that awaited the same text).
struct Answer {
  std::string awaited;
  std::string typed;
};

/// How a program is started.
struct RunOptions {
  std::vector<std::string> args;
  /// Standard input through a pipe (unless input is on the terminal).
  std::string input;
  /// Which standard handles are on the pseudo-terminal instead of pipes.
  bool terminalInput = false;
  bool terminalOutput = false;
  bool terminalError = false;
  /// The width of the pseudo-terminal in columns (24 rows); 0 leaves its size unset.
  unsigned short terminalColumns = 0;
  /// Typed on the terminal, in order, as their prompts appear.
  std::vector<Answer> answers;
  /// PATH for the program; the harness's own when empty, unset when "<unset>".
  std::string path;
  /// Further environment variables for the program, each replacing the harness's own.
  std::map<std::string, std::string> environment;
  /// A file-size limit in bytes (RLIMIT_FSIZE, SIGXFSZ left to kill as in a shell), or -1.
  off_t fileSizeLimit = -1;
  /// A limit of the address space in bytes (RLIMIT_AS, as `ulimit -v`), or -1.
  off_t memoryLimit = -1;
  /// Standard handles to start closed (0, 1, 2).
  std::vector<int> closedHandles;
  /// Standard output goes to this host file instead of a pipe (e.g. "/dev/full"), opened
  /// as `>` does, or as `>>` does with appendOutput.
  std::string outputFile;
  bool appendOutput = false;
  /// Standard error goes where standard output goes, as `2>&1` does.
  bool errorToOutput = false;
  /// Standard input comes from this host file instead of a pipe, as `<` does.
  std::string inputFile;
  /// Host files open for reading on further descriptors, as `7<file` does.
  std::map<int, std::string> filesOnDescriptors;
  /// The subdirectory of the sandbox to run in, instead of the sandbox itself.
  std::string directory;
  /// Remove that directory once the program stands in it, before it starts (as
  /// `cd d; rmdir ../d` leaves a shell).
  bool removeDirectory = false;
  /// Run as the unprivileged user and group 65534 (nobody) without supplementary groups,
  /// as `setpriv --reuid=65534 --regid=65534 --clear-groups` does, when the tests run as
  /// root; a user's run already is unprivileged.
  bool unprivileged = false;
  /// Send the program killSignal this long after it was started, if it still runs.
  std::optional<std::chrono::microseconds> killAfter;
  int killSignal = SIGKILL;
  /// Runs beside the program from its start, given its process id, and is waited for
  /// before the run's result is taken: it may stop and continue the program, or change
  /// files while the program works on them. It must return by itself.
  std::function<void(pid_t)> whileRunning;
  int timeoutSeconds = 30;
};

/// What a run left behind.
struct RunResult {
  int exitCode = -1;
  /// The signal that ended the program, or 0.
  int signal = 0;
  std::string out;
  std::string err;
  /// Everything shown on the terminal.
  std::string terminal;
  bool timedOut = false;
  /// How long the program ran.
  std::chrono::microseconds elapsed{0};
};

/// True when the program can be run unprivileged here: either the tests do not run as
/// root, or user 65534 can reach and execute the built program.
bool UnprivilegedRunsPossible(std::string_view program = "trline");

/// A fresh directory for one program run: files go in, the program runs with it as its
/// working directory, and the files can be read back.
class Sandbox : public testing_support::TempDir {
 public:
  Sandbox() : TempDir(/*enter=*/false) {}
  /// Runs the program here.
  RunResult Run(std::string_view program, const RunOptions& options) const;
  /// Runs the program here with just these arguments and standard input.
  RunResult Run(std::string_view program, std::vector<std::string> args,
                std::string input = "") const;
};

/// Every entry below a host directory, by its path relative to it, never following a
/// link: a file's content and mode ("0644 text"), "<dir>", "<link to TARGET>", "<fifo>",
/// "<other>". Two snapshots are equal when the run changed nothing there.
std::map<std::string, std::string> TreeSnapshot(const std::string& directory);

/// The entries of two snapshots of one kind that differ, one line each ("new NAME",
/// "gone NAME", "changed NAME: " and the start of what it is now), for a failure's message.
std::string SnapshotDifference(const std::map<std::string, std::string>& expected,
                               const std::map<std::string, std::string>& actual);

/// Where two texts first differ, with a little of each from there, for a failure's
/// message about texts too long to print whole; empty when they are equal.
std::string FirstDifference(std::string_view actual, std::string_view expected);

/// An extended attribute of a host entry (not following a link), or "<none>".
std::string Attribute(const std::string& path, const char* name);

/// What TreeSnapshot leaves out of every entry below a host directory: its mode, owner,
/// group, link count, modification time and extended attributes, never following a link.
std::map<std::string, std::string> MetadataSnapshot(const std::string& directory);

/// What a command of the host's shell (a peer tool: iconv, sed, unix2dos ..., or a pipeline
/// of them) made of an input on its standard input, run in the C locale in a fresh
/// directory.
struct HostRun {
  /// The shell's exit status as system() gives it.
  int status = -1;
  std::string out;
};
HostRun RunHostCommand(const std::string& command, std::string_view input);

/// True when the host has the command on the harness's PATH.
bool HostHas(const std::string& command);

/// Waits until the condition holds, looking every half millisecond, at most for the
/// time given: whether it holds.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

/// The size of a host file, or -1 when it is missing.
off_t HostFileSize(const std::string& path);

/// True when the entry is the new file of an in-place run of `name`, as a run that is
/// killed during its copy back may leave it: ".NAME.xltnew-XXXXXX".
inline bool IsNewFileOf(std::string_view entry, std::string_view name) {
  constexpr std::string_view kMark = ".xltnew-";
  return entry.size() == 1 + name.size() + kMark.size() + 6 && entry.starts_with('.') &&
         entry.substr(1, name.size()) == name && entry.substr(1 + name.size()).starts_with(kMark);
}

/// The text of a run with the full lower-case DOS path of the sandbox replaced by "~\",
/// so expected messages stay readable: "FILE ~\b.txt READY".
std::string WithShortPaths(const Sandbox& box, std::string text);

/// The messages of a trline or trbyte run without the two banner lines, with short
/// paths, every file stamp as "<stamp>" and the closing line as " DATE" (after checking
/// that its form is right).
std::string Tidy(const Sandbox& box, const std::string& messages);

}  // namespace e2e
