#include "xlt/run.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>

#include "platform/block_buffer.h"
#include "platform/bound_file.h"
#include "platform/dos_file.h"
#include "platform/file_lock.h"
#include "platform/held_signals.h"
#include "platform/host_calls.h"
#include "platform/host_files.h"
#include "platform/replacement.h"
#include "xlt/file_sink.h"
#include "xlt/table_file.h"
#include "xlt/tables.h"

namespace xlt {
namespace {

// What the inputs are read in.
constexpr size_t kBlock = 128 * 1024;

void Say(const std::string& line) {
  const std::string text = "xlt: " + line + "\n";
  platform::WriteBuffer(STDERR_FILENO, text.data(), text.size());
}

std::string ErrnoText(int error) { return std::strerror(error); }

// A failure of one file: the reason, and where in the file when it is a place in the
// text ("LINE:COLUMN").
struct FileFailure {
  explicit FileFailure(std::string reason, std::string place = {})
      : reason(std::move(reason)), place(std::move(place)) {}
  std::string reason;
  std::string place;
};

// "xlt: FILE: reason", or "xlt: FILE:LINE:COLUMN: reason".
void SayFailure(const std::string& name, const FileFailure& failure) {
  Say(name + (failure.place.empty() ? "" : ":" + failure.place) + ": " + failure.reason);
}

double Now() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The line of progress on standard error: shown once the work has taken a second,
// rewritten at most five times a second, gone at the end.
class ProgressLine {
 public:
  explicit ProgressLine(bool enabled) : enabled_(enabled) {}

  void Begin(std::string name, int64_t size) {
    name_ = std::move(name);
    size_ = size;
    done_ = 0;
    start_ = enabled_ ? Now() : 0;
    next_ = start_ + 1;
  }

  void Advance(size_t bytes) {
    done_ += static_cast<int64_t>(bytes);
    if (!enabled_) return;
    const double now = Now();
    if (now < next_) return;
    next_ = now + 0.2;
    const double rate = static_cast<double>(done_) / (now - start_);
    char line[256];
    if (size_ > 0) {
      const double left = rate > 0 ? static_cast<double>(size_ - std::min(done_, size_)) / rate : 0;
      std::snprintf(line, sizeof line, "%3d%%  %.1f MB/s  %d:%02d left",
                    static_cast<int>(100 * std::min(done_, size_) / size_), rate / 1e6,
                    static_cast<int>(left) / 60, static_cast<int>(left) % 60);
    } else {
      std::snprintf(line, sizeof line, "%.1f MB  %.1f MB/s", static_cast<double>(done_) / 1e6, rate / 1e6);
    }
    std::string text = "\r";
    text += Fitted(line);
    text += "\033[K";
    platform::WriteBuffer(STDERR_FILENO, text.data(), text.size());
    shown_ = true;
  }

  void End() {
    if (!shown_) return;
    constexpr std::string_view kClear = "\r\033[K";
    platform::WriteBuffer(STDERR_FILENO, kClear.data(), kClear.size());
    shown_ = false;
  }

 private:
  // The line with the figures, short of the terminal's last column: a line that wrapped
  // would leave a row behind at every rewrite. A name too long shows its end after "...".
  std::string Fitted(std::string_view figures) const {
    struct winsize size = {};
    const size_t columns = ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    const size_t room = columns - 1;
    const size_t fixed = std::string_view("xlt: : ").size() + figures.size();
    std::string name = name_;
    if (fixed + name.size() > room) {
      size_t from = name.size() - std::min(name.size(), room > fixed + 3 ? room - fixed - 3 : 0);
      // Not inside a character of UTF-8.
      while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
      name = "..." + name.substr(from);
    }
    std::string text = "xlt: " + name + ": " + std::string(figures);
    if (text.size() > room) text.resize(room);
    return text;
  }

  bool enabled_;
  bool shown_ = false;
  std::string name_;
  int64_t size_ = 0;
  int64_t done_ = 0;
  double start_ = 0;
  double next_ = 0;
};

// The sinks of every stage for one stream, the first taking the input.
class Chain {
 public:
  Chain(const Translations& translations, Sink& out) {
    Sink* next = &out;
    for (auto stage = translations.stages.rbegin(); stage != translations.stages.rend(); ++stage) {
      sinks_.push_back((*stage)->Start(*next));
      next = sinks_.back().get();
    }
    first_ = next;
  }
  Sink& first() { return *first_; }

 private:
  std::vector<std::unique_ptr<Sink>> sinks_;
  Sink* first_;
};

// What one input gave.
struct Counts {
  uint64_t in = 0;
  uint64_t lines = 0;
};

// Reads the open input to its end through the translations into `out`. A failed read
// or an unmappable character is a FileFailure, a failed write an OutputFailure; a signal
// that arrives while `signals` holds them stops the stream as a failure.
Counts TranslateStream(int fd, const Translations& translations, Sink& out, bool countLines,
                       ProgressLine& progress, const platform::HeldSignals* signals) {
  const platform::BlockBuffer buffer = platform::NewBlockBuffer(kBlock);
  if (!buffer) throw std::bad_alloc();
  Chain chain(translations, out);
  Counts counts;
  try {
    for (;;) {
      const ssize_t got = platform::Host().Read(fd, buffer.get(), kBlock);
      if (got == -EINTR) continue;
      if (got < 0) throw FileFailure{ErrnoText(static_cast<int>(-got))};
      if (got == 0) break;
      const std::string_view block(buffer.get(), static_cast<size_t>(got));
      counts.in += block.size();
      if (countLines) counts.lines += static_cast<uint64_t>(std::count(block.begin(), block.end(), '\n'));
      chain.first().Put(block);
      progress.Advance(block.size());
      if (signals != nullptr && signals->arrived()) throw FileFailure{"interrupted"};
    }
    chain.first().End();
  } catch (const UnmappableCharacter& unmappable) {
    throw FileFailure{unmappable.what(), std::to_string(unmappable.line) + ":" + std::to_string(unmappable.column)};
  }
  return counts;
}

void SayDone(const std::string& name, const Counts& counts, uint64_t out) {
  Say(name + ": " + std::to_string(counts.in) + " bytes in, " + std::to_string(out) + " bytes out, " +
      std::to_string(counts.lines) + " lines");
}

// The inputs as opened for one output, each with the state a run compares.
struct OpenInput {
  int fd = -1;
  bool owned = false;
  struct stat info = {};
};

// The input of the name, or nothing once its failure is said under the name it is shown by.
std::optional<OpenInput> Open(const std::string& name, const std::string& shown) {
  OpenInput input;
  if (name == "-") {
    input.fd = STDIN_FILENO;
  } else {
    input.fd = platform::Host().Open(AT_FDCWD, name, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
    if (input.fd < 0) {
      Say(shown + ": " + ErrnoText(-input.fd));
      return std::nullopt;
    }
    input.owned = true;
  }
  if (platform::host::FStat(input.fd, &input.info) != 0) input.info = {};
  if (S_ISDIR(input.info.st_mode)) {
    Say(shown + ": " + ErrnoText(EISDIR));
    if (input.owned) platform::Host().Close(input.fd);
    return std::nullopt;
  }
  return input;
}

// Every input into one output (standard output, or -o's file).
int ToOneOutput(const Options& options, const Translations& translations, ProgressLine& progress) {
  std::vector<std::string> inputs = options.files;
  if (inputs.empty()) inputs.push_back("-");
  int fd = STDOUT_FILENO;
  bool owned = false;
  if (!options.output.empty()) {
    // Nothing of a file is emptied that is also to be read.
    struct stat output;
    if (stat(options.output.c_str(), &output) == 0 && S_ISREG(output.st_mode)) {
      for (const std::string& name : inputs) {
        struct stat input;
        const bool opened = name == "-" ? fstat(STDIN_FILENO, &input) == 0 : stat(name.c_str(), &input) == 0;
        if (opened && platform::SameFileIdentity(input, output)) {
          Say(name + ": input file is output file");
          return 1;
        }
      }
    }
    fd = platform::Host().Open(AT_FDCWD, options.output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      Say(options.output + ": " + ErrnoText(-fd));
      return 1;
    }
    owned = true;
  }
  struct stat outputInfo = {};
  const bool outputIsFile = fstat(fd, &outputInfo) == 0 && S_ISREG(outputInfo.st_mode);
  const std::string outputName = options.output.empty() ? "standard output" : options.output;
  FileSink out(fd);
  int status = 0;
  struct timespec newest = {};
  for (const std::string& name : inputs) {
    const std::string shown = name == "-" ? "standard input" : name;
    std::optional<OpenInput> input = Open(name, shown);
    if (!input) {
      status = 1;
      continue;
    }
    if (outputIsFile && platform::SameFileIdentity(input->info, outputInfo)) {
      Say(shown + ": input file is output file");
      status = 1;
    } else {
      try {
        out.ResetCount();
        progress.Begin(shown, S_ISREG(input->info.st_mode) ? input->info.st_size : 0);
        const Counts counts = TranslateStream(input->fd, translations, out, options.verbose, progress, nullptr);
        progress.End();
        if (options.verbose) SayDone(shown, counts, out.written());
        if (input->info.st_mtim.tv_sec > newest.tv_sec ||
            (input->info.st_mtim.tv_sec == newest.tv_sec && input->info.st_mtim.tv_nsec > newest.tv_nsec)) {
          newest = input->info.st_mtim;
        }
      } catch (const FileFailure& failure) {
        progress.End();
        SayFailure(shown, failure);
        status = 1;
      } catch (const OutputFailure& failure) {
        progress.End();
        Say(outputName + ": " + ErrnoText(failure.error));
        if (input->owned) platform::Host().Close(input->fd);
        if (owned) platform::Host().Close(fd);
        return 1;
      }
    }
    if (input->owned) platform::Host().Close(input->fd);
  }
  try {
    out.Flush();
  } catch (const OutputFailure& failure) {
    Say(outputName + ": " + ErrnoText(failure.error));
    status = 1;
  }
  if (owned) {
    if (options.keepDate && newest.tv_sec != 0) {
      const struct timespec times[2] = {{0, UTIME_OMIT}, newest};
      futimens(fd, times);
    }
    if (const int closed = platform::Host().Close(fd); closed < 0) {
      Say(outputName + ": " + ErrnoText(-closed));
      status = 1;
    }
  }
  return status;
}

// Who else is rewriting the file, once, while this run waits for it.
platform::WaitingFor SayWaiting(const std::string& name) {
  return [name](const platform::LockHolder& holder) {
    std::string who = "another run";
    if (holder.pid != 0) {
      who = "process " + std::to_string(holder.pid) + (holder.program.empty() ? "" : " (" + holder.program + ")");
    }
    Say(name + ": waiting for " + who + ", which is rewriting it");
  };
}

// The old file's second name while it is being replaced: made under a new temporary
// name (never one that stands already) before the replace, and given the backup's name
// only once the replace is done; gone again if the replace is not.
class Backup {
 public:
  Backup(const platform::BoundFile& file, const std::string& suffix)
      : directory_(file.directory()), name_(file.leaf() + suffix) {
    static std::mt19937_64 random(std::random_device{}() ^ static_cast<uint64_t>(getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string temporary = "." + name_ + ".xltbak-" + std::to_string(random() % 1000000000);
      if (linkat(directory_, file.leaf().c_str(), directory_, temporary.c_str(), 0) == 0) {
        temporary_ = temporary;
        return;
      }
      if (errno != EEXIST) break;
    }
    throw FileFailure{"cannot keep the old file as " + name_ + ": " + ErrnoText(errno)};
  }
  ~Backup() {
    if (!temporary_.empty()) unlinkat(directory_, temporary_.c_str(), 0);
  }
  Backup(const Backup&) = delete;
  Backup& operator=(const Backup&) = delete;

  /// Gives the old file the backup's name, over whatever had it; on a failure the old
  /// text stays under the temporary name, which the reason tells.
  void Keep() {
    if (renameat(directory_, temporary_.c_str(), directory_, name_.c_str()) != 0) {
      const std::string reason = "the new text is in place, but the old one cannot be kept as " + name_ + " (" +
                                 ErrnoText(errno) + "): it is kept as " + temporary_;
      temporary_.clear();
      throw FileFailure{reason};
    }
    temporary_.clear();
  }

 private:
  int directory_;
  std::string name_;
  std::string temporary_;
};

// One file rewritten in place: translated into a private file beside it, which takes its
// place whole, or not at all.
void RewriteInPlace(const std::string& name, const Options& options, const Translations& translations,
                    ProgressLine& progress) {
  platform::BoundFile file = platform::BindHostPath(name);
  if (!file.reachable()) throw FileFailure{ErrnoText(file.HostError())};
  if (!file.found()) throw FileFailure{ErrnoText(ENOENT)};
  if (file.link() || !S_ISREG(file.identity().st_mode)) {
    throw FileFailure{S_ISDIR(file.identity().st_mode) ? ErrnoText(EISDIR) : "not a regular file"};
  }
  platform::FileLock lock;
  bool waited = false;
  lock.Take(file, SayWaiting(name), &waited);

  const int fd = platform::Host().Open(file.directory(), file.leaf(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) throw FileFailure{ErrnoText(-fd)};
  platform::DosFile source = platform::DosFile::Owning(fd);
  struct stat info;
  if (platform::host::FStat(fd, &info) != 0 || !S_ISREG(info.st_mode)) throw FileFailure{"not a regular file"};
  platform::FileState read = platform::FileState::Of(info);
  platform::FileAttributes attributes;
  if (const int result = platform::Host().ReadAttributes(fd, &attributes); result < 0) {
    throw FileFailure{ErrnoText(-result)};
  }

  // From here a signal stops the work where it can be undone: the temporary file goes.
  const platform::HeldSignals signals;
  platform::Replacement replacement;
  if (const int begun = replacement.Begin(file); begun < 0) {
    throw FileFailure{"cannot make a temporary file beside it: " + ErrnoText(-begun)};
  }
  const int newFd = replacement.file().fd();
  FileSink out(newFd);
  Counts counts;
  try {
    progress.Begin(name, info.st_size);
    counts = TranslateStream(fd, translations, out, options.verbose, progress, &signals);
    progress.End();
  } catch (const OutputFailure& failure) {
    progress.End();
    throw FileFailure{"cannot write the new text: " + ErrnoText(failure.error)};
  } catch (const FileFailure&) {
    progress.End();
    throw;
  }
  platform::NotKept notKept = replacement.Keep(attributes);
  if (notKept.what == platform::NotKept::kOwner || notKept.what == platform::NotKept::kGroup) {
    // Where the owner or group cannot be given, as for a user who may rewrite another's
    // file, the new file keeps the rest as sed -i keeps it: the mode, less a set-ID bit that
    // would then stand for this user, and the attributes. Keep stops at the owner.
    struct stat now;
    if (const int result = platform::host::FStat(newFd, &now); result < 0) throw FileFailure{ErrnoText(-result)};
    platform::FileAttributes allowed = attributes;
    allowed.owner = now.st_uid;
    allowed.group = now.st_gid;
    if (now.st_uid != attributes.owner) allowed.mode &= ~static_cast<mode_t>(S_ISUID);
    if (now.st_gid != attributes.group) allowed.mode &= ~static_cast<mode_t>(S_ISGID);
    notKept = replacement.Keep(allowed);
  }
  if (notKept.what == platform::NotKept::kMode || notKept.what == platform::NotKept::kAttribute) {
    throw FileFailure{notKept.what == platform::NotKept::kMode
                          ? "cannot give the new text the old file's mode"
                          : "cannot give the new text the old file's attribute " + notKept.attribute};
  }
  if (options.keepDate) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    if (futimens(newFd, times) != 0) throw FileFailure{"cannot keep the date: " + ErrnoText(errno)};
  }
  if (const int synced = platform::Host().Sync(newFd); synced < 0) {
    throw FileFailure{"cannot write the new text: " + ErrnoText(-synced)};
  }
  if (signals.arrived()) throw FileFailure{"interrupted"};
  std::optional<Backup> backup;
  if (!options.suffix.empty()) {
    backup.emplace(file, options.suffix);
    // The second name changed the file's change time, and nothing else.
    struct stat now;
    if (const int result = platform::host::FStat(fd, &now); result < 0) throw FileFailure{ErrnoText(-result)};
    platform::FileState linked = platform::FileState::Of(now);
    linked.changed = read.changed;
    if (!(linked == read)) throw FileFailure{"changed while it was read; not replaced"};
    read = platform::FileState::Of(now);
  }
  const int placed = replacement.PutInPlace(&file, read);
  if (placed == platform::Replacement::kChanged) throw FileFailure{"changed while it was read; not replaced"};
  if (placed < 0) throw FileFailure{"cannot replace it: " + ErrnoText(-placed)};
  std::optional<FileFailure> notBackedUp;
  try {
    if (backup) backup->Keep();
  } catch (const FileFailure& failure) {
    notBackedUp = failure;
  }
  if (platform::SyncDirectoryOf(file, replacement.file()) != 0) {
    Say(name + ": the new text is in place, but its directory could not be flushed to the disk");
  }
  if (notBackedUp) throw *notBackedUp;
  if (options.verbose) SayDone(name, counts, out.written());
}

}  // namespace

Translations PrepareTranslations(const Options& options) {
  Translations translations;
  const std::vector<std::string> directories = TableDirectories();
  for (const Step& step : options.steps) {
    if (step.table.empty()) {
      CharsetConversion conversion = MakeConversion(step.from, step.to, options.unmappable, options.replacement);
      switch (conversion.kind) {
        case CharsetConversion::Kind::kBytes:
          translations.stages.push_back(MakeByteStage(conversion));
          break;
        case CharsetConversion::Kind::kFromUtf8:
          translations.stages.push_back(MakeFromUtf8Stage(std::move(conversion)));
          break;
        case CharsetConversion::Kind::kIconv:
          translations.stages.push_back(MakeIconvStage(conversion));
          break;
      }
      continue;
    }
    const TableFile table = ReadTableFile(step.table, directories);
    std::string warning;
    AddTableStages(table, ModeOf(table, options.mode), options.unmappable, options.replacement,
                   &translations.stages, &warning);
    if (!warning.empty()) translations.warnings.push_back(warning);
  }
  return translations;
}

int TranslateFiles(const Options& options, const Translations& translations) {
  const bool showProgress = options.progress == Progress::kAlways ||
                            (options.progress == Progress::kWhenATerminal && isatty(STDERR_FILENO) == 1);
  ProgressLine progress(showProgress);
  if (!options.inPlace) return ToOneOutput(options, translations, progress);
  int status = 0;
  for (const std::string& name : options.files) {
    try {
      RewriteInPlace(name, options, translations, progress);
    } catch (const FileFailure& failure) {
      SayFailure(name, failure);
      status = 1;
    }
  }
  return status;
}

}  // namespace xlt
