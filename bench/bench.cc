// xlt_bench: the three programs against the tools people would use instead.
//
// Run by hand (bench/run does it), never by the tests. It generates its data from a fixed
// seed, checks first that each peer that does the same job gives our output byte for byte
// (a mismatch fails the benchmark), then runs every command of a job in turn, several
// rounds, and prints the medians, the throughput, the peak resident memory and the ratio
// of our time to each peer's, with the targets and whether they are met.
//
// Peak memory is what GNU time reports for the command (/usr/bin/time -f %M). The
// benchmark does not take ru_maxrss of a child it forks itself: a forked child inherits
// the high-water mark of its parent's resident set, and this process is larger than the
// programs it measures.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// Options

struct Options {
  double sizeMiB = 256;        // the large inputs
  double words512MiB = 16;     // the input of the 512-translation job (sed is slow there)
  int rounds = 5;
  std::string dataDir;         // generated inputs, tables and outputs
  std::string binDir;          // where trline, trbyte and trpipe are
  std::set<std::string> only;  // jobs to run; all when empty
  bool growth = false;         // the growth check instead of the peers
  bool hyperfine = false;      // also let hyperfine time each job
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "xlt_bench: %s\n", message.c_str());
  std::exit(1);
}

void Usage() {
  std::puts(
      "usage: xlt_bench [--size MIB] [--words512-size MIB] [--rounds N] [--dir DIR]\n"
      "                 [--bin DIR] [--only JOB,JOB...] [--growth] [--hyperfine]\n"
      "  --size MIB           size of the large inputs (default 256)\n"
      "  --words512-size MIB  size of the input of the words512 job (default 16)\n"
      "  --rounds N           timed rounds per command (default 5)\n"
      "  --dir DIR            data directory (default: bench-data beside the binary)\n"
      "  --bin DIR            directory of trline, trbyte, trpipe (default: the binary's)\n"
      "  --only JOBS          lf-crlf, fox-wolf, cp437-utf8, one-byte, cp437-latin1, words512\n"
      "  --growth             our programs at 1/16, 1/4 and all of --size: linear time,\n"
      "                       flat memory\n"
      "  --hyperfine          also time each job with hyperfine, as a second opinion");
}

std::string SelfDir() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string self(path, static_cast<size_t>(n));
  return self.substr(0, self.rfind('/'));
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  options.binDir = SelfDir();
  options.dataDir = options.binDir + "/bench-data";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "--size") {
      options.sizeMiB = std::atof(value().c_str());
    } else if (arg == "--words512-size") {
      options.words512MiB = std::atof(value().c_str());
    } else if (arg == "--rounds") {
      options.rounds = std::atoi(value().c_str());
    } else if (arg == "--dir") {
      options.dataDir = value();
    } else if (arg == "--bin") {
      options.binDir = value();
    } else if (arg == "--only") {
      std::string list = value();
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
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      std::exit(0);
    } else {
      Usage();
      Fail("unknown option " + arg);
    }
  }
  if (options.sizeMiB <= 0 || options.words512MiB <= 0 || options.rounds < 1) {
    Fail("sizes and rounds must be positive");
  }
  // The commands run in the data directory: both paths are made absolute.
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) {
    if (options.dataDir[0] != '/') options.dataDir = std::string(cwd) + "/" + options.dataDir;
    if (options.binDir[0] != '/') options.binDir = std::string(cwd) + "/" + options.binDir;
  }
  return options;
}

// ---------------------------------------------------------------------------------------
// Files

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

uint64_t FileSize(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) Fail("cannot stat " + path);
  return static_cast<uint64_t>(info.st_size);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    Fail("cannot write " + path);
  }
}

std::string ReadFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  std::string bytes;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

// Reads a file in blocks without holding it.
class BlockReader {
 public:
  explicit BlockReader(const std::string& path) : f_(std::fopen(path.c_str(), "rb")) {
    if (!f_) Fail("cannot read " + path);
  }
  ~BlockReader() { std::fclose(f_); }
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;
  // The next block; empty at the end.
  std::string_view Next() {
    size_t n = std::fread(buffer_, 1, sizeof buffer_, f_);
    return std::string_view(buffer_, n);
  }

 private:
  FILE* f_;
  char buffer_[1 << 16];
};

// The offset of the first difference of two files, or nothing when they are equal.
std::optional<uint64_t> FirstDifference(const std::string& a, const std::string& b) {
  BlockReader ra(a), rb(b);
  uint64_t offset = 0;
  std::string pendingA, pendingB;
  for (;;) {
    if (pendingA.empty()) pendingA = ra.Next();
    if (pendingB.empty()) pendingB = rb.Next();
    if (pendingA.empty() || pendingB.empty()) {
      if (pendingA.empty() && pendingB.empty()) return std::nullopt;
      return offset;
    }
    size_t n = std::min(pendingA.size(), pendingB.size());
    auto mismatch = std::mismatch(pendingA.begin(), pendingA.begin() + static_cast<ptrdiff_t>(n),
                                  pendingB.begin());
    if (mismatch.first != pendingA.begin() + static_cast<ptrdiff_t>(n)) {
      return offset + static_cast<uint64_t>(mismatch.first - pendingA.begin());
    }
    offset += n;
    pendingA.erase(0, n);
    pendingB.erase(0, n);
  }
}

std::string Printable(std::string_view bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127 && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown;
}

std::string Around(const std::string& path, uint64_t offset) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "(unreadable)";
  uint64_t from = offset > 40 ? offset - 40 : 0;
  std::fseek(f, static_cast<long>(from), SEEK_SET);
  char buffer[80];
  size_t n = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  return Printable(std::string_view(buffer, n));
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// ---------------------------------------------------------------------------------------
// Deterministic text

// SplitMix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n).
  uint64_t Below(uint64_t n) { return Next() % n; }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

 private:
  uint64_t state_;
};

// Code page 437 bytes of the non-ASCII characters that the words and symbols below use.
const std::map<char32_t, unsigned char>& Cp437() {
  static const std::map<char32_t, unsigned char> table = {
      {U'Ç', 0x80}, {U'ü', 0x81}, {U'é', 0x82}, {U'â', 0x83}, {U'ä', 0x84}, {U'à', 0x85},
      {U'å', 0x86}, {U'ç', 0x87}, {U'ê', 0x88}, {U'ë', 0x89}, {U'è', 0x8A}, {U'ï', 0x8B},
      {U'î', 0x8C}, {U'ì', 0x8D}, {U'Ä', 0x8E}, {U'Å', 0x8F}, {U'É', 0x90}, {U'æ', 0x91},
      {U'Æ', 0x92}, {U'ô', 0x93}, {U'ö', 0x94}, {U'ò', 0x95}, {U'û', 0x96}, {U'ù', 0x97},
      {U'ÿ', 0x98}, {U'Ö', 0x99}, {U'Ü', 0x9A}, {U'¢', 0x9B}, {U'£', 0x9C}, {U'¥', 0x9D},
      {U'ƒ', 0x9F}, {U'á', 0xA0}, {U'í', 0xA1}, {U'ó', 0xA2}, {U'ú', 0xA3}, {U'ñ', 0xA4},
      {U'Ñ', 0xA5}, {U'ª', 0xA6}, {U'º', 0xA7}, {U'¿', 0xA8}, {U'½', 0xAB}, {U'¼', 0xAC},
      {U'¡', 0xAD}, {U'«', 0xAE}, {U'»', 0xAF}, {U'│', 0xB3}, {U'─', 0xC4}, {U'α', 0xE0},
      {U'ß', 0xE1}, {U'π', 0xE3}, {U'Σ', 0xE4}, {U'µ', 0xE6}, {U'∞', 0xEC}, {U'±', 0xF1},
      {U'≥', 0xF2}, {U'≤', 0xF3}, {U'÷', 0xF6}, {U'≈', 0xF7}, {U'°', 0xF8}, {U'·', 0xFA},
      {U'√', 0xFB}, {U'²', 0xFD},
  };
  return table;
}

// The words below are written in UTF-8 for the reader and stored in code page 437.
std::string ToCp437(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t code = c & (0x7F >> length);
    for (int k = 1; k < length; ++k) code = code << 6 | (utf8[i + k] & 0x3F);
    auto found = Cp437().find(code);
    if (found == Cp437().end()) Fail("no code page 437 byte for a character of " + std::string(utf8));
    out += static_cast<char>(found->second);
    i += static_cast<size_t>(length);
  }
  return out;
}

// Common English words, roughly by frequency.
constexpr const char* kCommonWords[] = {
    "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with", "be",
    "by", "on", "not", "he", "I", "this", "are", "or", "his", "from", "at", "which", "but",
    "have", "an", "had", "they", "you", "were", "their", "one", "all", "we", "can", "her",
    "has", "there", "been", "if", "more", "when", "will", "would", "who", "so", "no", "she",
    "other", "its", "may", "these", "what", "them", "than", "some", "him", "time", "into",
    "only", "do", "out", "could", "new", "about", "two", "also", "our", "any", "then",
    "first", "like", "over", "such", "after", "my", "your", "very", "now", "most", "made",
    "where", "many", "must", "people", "before", "years", "way", "those", "between",
    "through", "world", "under", "life", "own", "while", "last", "each", "long", "little",
    "great", "down", "house", "good", "even", "back", "water", "old", "part", "much", "see",
    "same", "still", "day", "work", "know", "place", "year", "right", "well", "should",
    "every", "man", "just", "because", "quick", "brown", "fox", "jumps", "lazy", "dog",
    "letter", "number", "table", "page", "line", "word", "text", "file", "copy", "code",
    "river", "garden", "window", "morning", "evening", "night", "summer", "winter", "city",
    "street", "school", "friend", "mother", "father", "child", "story", "music", "bread",
    "Paris", "London", "Monday", "Sunday", "January", "Europe",
};

// Words with letters beyond ASCII, as text in French, German, Spanish and Scandinavian
// languages has them.
constexpr const char* kAccentedWords[] = {
    "café", "élève", "über", "Mädchen", "naïve", "señor", "garçon", "déjà", "crème",
    "brûlée", "façade", "fiancée", "Zürich", "Köln", "año", "mañana", "niño", "résumé",
    "smörgåsbord", "Ångström", "straße", "Größe", "Bär", "Fräulein", "hôtel", "forêt",
    "château", "où", "très", "être", "Noël", "canapé", "piñata", "jalapeño", "Éire",
    "Österreich", "Übung", "cæsura", "Müller", "Malmö", "Åland", "¿qué?", "¡olé!",
    "«bonjour»", "école", "été", "père", "mère", "frère", "élan", "entrée", "grüß",
    "schön", "möglich", "für", "früh", "Käse", "Brücke", "señora", "corazón", "canción",
    "débâcle", "aperçu", "voilà", "ça", "garçonnière", "kümmel", "rösti", "doppelgänger",
};

// Symbols that turn up now and then, some of which Latin-1 lacks.
constexpr const char* kSymbols[] = {
    "½", "¼", "25°", "±3", "µm", "£5", "¥100", "x²", "≥", "≤", "π", "α", "Σ", "√2", "∞",
    "─", "│", "÷", "≈", "·", "ƒ", "¢", "ª", "º",
};

// Pseudo-words for the long tail of the vocabulary.
std::vector<std::string> PseudoWords(size_t count, const std::set<std::string>& taken) {
  static const char* const kOnsets[] = {"b", "c", "d", "f", "g", "h", "k", "l", "m", "n",
                                        "p", "r", "s", "t", "v", "w", "br", "st", "tr", "pl",
                                        "gr", "ch", "sh", "th"};
  static const char* const kVowels[] = {"a", "e", "i", "o", "u", "ea", "ou", "ai"};
  static const char* const kCodas[] = {"", "", "", "n", "r", "s", "l", "nd", "rt", "st"};
  Random random(0x5EED0001);
  std::vector<std::string> words;
  std::set<std::string> seen = taken;
  while (words.size() < count) {
    std::string word;
    int syllables = 1 + static_cast<int>(random.Below(3));
    for (int s = 0; s < syllables; ++s) {
      word += kOnsets[random.Below(std::size(kOnsets))];
      word += kVowels[random.Below(std::size(kVowels))];
    }
    word += kCodas[random.Below(std::size(kCodas))];
    if (word.size() < 3 || !seen.insert(word).second) continue;
    words.push_back(word);
  }
  return words;
}

// The vocabulary in rank order, with Zipf-like weights.
struct Vocabulary {
  std::vector<std::string> words;   // code page 437
  std::vector<double> cumulative;   // of the weights, for sampling
  std::vector<bool> isTableWord;    // the 512 translated by the words512 job
  std::vector<size_t> tableWords;   // their ranks, in table order

  size_t Sample(Random& random) const {
    double u = random.Unit() * cumulative.back();
    return static_cast<size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), u) -
                               cumulative.begin());
  }
};

bool IsLowerAscii(const std::string& word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

const Vocabulary& TheVocabulary() {
  static const Vocabulary vocabulary = [] {
    Vocabulary v;
    std::set<std::string> taken;
    for (const char* word : kCommonWords) {
      v.words.push_back(word);
      taken.insert(word);
    }
    std::vector<std::string> pseudo = PseudoWords(1800, taken);
    size_t accented = 0;
    for (size_t i = 0; i < pseudo.size(); ++i) {
      // Every fourth word of the middle ranks has letters beyond ASCII.
      if (i % 4 == 1 && accented < std::size(kAccentedWords)) {
        v.words.push_back(ToCp437(kAccentedWords[accented++]));
      }
      v.words.push_back(pseudo[i]);
    }
    double sum = 0;
    for (size_t rank = 0; rank < v.words.size(); ++rank) {
      sum += 1.0 / (static_cast<double>(rank) + 2.7);
      v.cumulative.push_back(sum);
    }
    v.isTableWord.assign(v.words.size(), false);
    for (size_t rank = 0; rank < v.words.size() && v.tableWords.size() < 512; ++rank) {
      if (v.words[rank].size() >= 2 && IsLowerAscii(v.words[rank])) {
        v.isTableWord[rank] = true;
        v.tableWords.push_back(rank);
      }
    }
    return v;
  }();
  return vocabulary;
}

// Writes text of at least `bytes` bytes: lines of 20 to 120 bytes with their line end,
// sentences of words, punctuation, numbers, accented letters and the odd symbol. The
// second word of every line is a lower-case word of the 512-word table and never follows
// a sentence end, so that job touches every line.
void GenerateText(const std::string& path, uint64_t bytes, uint64_t seed, bool crlf) {
  const Vocabulary& vocabulary = TheVocabulary();
  Random random(seed);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Fail("cannot create " + path);
  std::string chunk;
  uint64_t written = 0;
  const std::string eol = crlf ? "\r\n" : "\n";
  bool sentenceStart = true;
  std::string line;
  while (written < bytes) {
    // The text of the line without its end: the line is target - 1 or target bytes long
    // with its end, 20 to 120 bytes in all.
    const size_t target = 21 - eol.size() + random.Below(100);
    line.clear();
    for (int k = 0;; ++k) {
      std::string token;
      double kind = random.Unit();
      if (k == 1) {
        size_t rank;
        do rank = vocabulary.Sample(random);
        while (!vocabulary.isTableWord[rank]);
        token = vocabulary.words[rank];
      } else if (k > 1 && kind < 0.02) {
        token = std::to_string(random.Below(kind < 0.01 ? 100 : 10000));
      } else if (k > 1 && kind < 0.024) {
        token = ToCp437(kSymbols[random.Below(std::size(kSymbols))]);
      } else {
        token = vocabulary.words[vocabulary.Sample(random)];
        if (sentenceStart && token[0] >= 'a' && token[0] <= 'z') token[0] = static_cast<char>(token[0] - 32);
        if (k > 1 && random.Unit() < 0.01) token = "\"" + token + "\"";
      }
      sentenceStart = false;
      if (k > 1 && line.size() + 2 + token.size() > target) break;  // blank, token, mark
      if (k > 0) line += ' ';
      line += token;
      if (k == 0) continue;  // no sentence end between the first two words
      double mark = random.Unit();
      if (mark < 0.06) {
        line += ',';
      } else if (mark < 0.10) {
        line += '.';
        sentenceStart = true;
      } else if (mark < 0.105) {
        line += ';';
      } else if (mark < 0.11) {
        line += ':';
      } else if (mark < 0.115) {
        line += '?';
        sentenceStart = true;
      } else if (mark < 0.118) {
        line += '!';
        sentenceStart = true;
      }
    }
    // Short lines are filled up with little words.
    static const char* const kFillers[] = {"a", "of", "to", "in", "is", "it", "on", "at"};
    while (line.size() + 3 <= target) {
      line += ' ';
      line += kFillers[1 + random.Below(std::size(kFillers) - 1)];
    }
    if (line.size() + 2 <= target) line += " a";
    line += eol;
    chunk += line;
    written += line.size();
    if (chunk.size() >= (1 << 20)) {
      if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) Fail("cannot write " + path);
      chunk.clear();
    }
  }
  if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size() || std::fclose(f) != 0) {
    Fail("cannot write " + path);
  }
}

// ---------------------------------------------------------------------------------------
// Running commands

struct Measurement {
  double seconds = 0;
  long rssKiB = 0;  // peak resident memory; 0 when unknown
};

struct Command {
  std::string label;
  std::vector<std::string> argv;
  std::string stdinPath;   // empty: /dev/null
  std::string stdoutPath;  // empty: /dev/null
  bool appendOutput = false;
  std::string output;      // the file that holds the result
  bool ours = false;
  bool mustEqualOurs = false;
  std::vector<Measurement> runs;
};

constexpr const char* kGnuTime = "/usr/bin/time";

// Runs the command in the data directory with its redirections; GNU time, when there,
// stands between to report the peak memory of the command alone.
Measurement Run(const Command& command, const std::string& dir) {
  const std::string rssFile = dir + "/rss.tmp";
  std::vector<std::string> argv;
  const bool timed = access(kGnuTime, X_OK) == 0;
  if (timed) argv = {kGnuTime, "-f", "%M", "-o", rssFile};
  argv.insert(argv.end(), command.argv.begin(), command.argv.end());
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);

  std::remove(command.output.c_str());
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

// ---------------------------------------------------------------------------------------
// Jobs

struct Target {
  enum Kind { kFasterBy, kAtMost } kind;
  size_t peer;    // index of the peer's command
  double factor;  // kFasterBy: peer / ours >= factor; kAtMost: ours / peer <= factor
};

struct Job {
  std::string name;
  std::string title;
  std::string input;  // file name in the data directory
  std::vector<Command> commands;  // ours first
  std::vector<Target> targets;
  // A further check of our output; returns an empty string when it holds.
  std::function<std::string(const std::string& dir)> check;
};

constexpr double kMiB = 1024.0 * 1024.0;
constexpr const char* kGeneratorVersion = "xlt text 1";
constexpr long kRssTargetKiB = 8 * 1024;

std::string Path(const std::string& dir, const std::string& name) { return dir + "/" + name; }

// What iconv makes of each byte 128..255 (one line per byte).
std::vector<std::string> IconvEachHighByte(const std::string& dir, const std::string& arguments) {
  std::string input;
  for (int c = 128; c < 256; ++c) {
    input += static_cast<char>(c);
    input += '\n';
  }
  const std::string in = Path(dir, "high.tmp"), out = Path(dir, "high.out");
  WriteFile(in, input);
  std::string shell = "iconv " + arguments + " < '" + in + "' > '" + out + "'";
  // -c makes iconv exit 1 when it dropped something; the output is what counts.
  (void)std::system(shell.c_str());
  std::string converted = ReadFile(out);
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::vector<std::string> each;
  size_t start = 0;
  for (size_t nl; (nl = converted.find('\n', start)) != std::string::npos; start = nl + 1) {
    each.push_back(converted.substr(start, nl - start));
  }
  if (each.size() != 128) Fail("iconv " + arguments + " gave an unexpected mapping");
  return each;
}

std::string Row(std::string_view bytes) {
  if (bytes.empty()) return "-1\r\n";
  std::string row;
  for (unsigned char c : bytes) {
    if (!row.empty()) row += ' ';
    row += std::to_string(c);
  }
  return row + "\r\n";
}

void WriteTables(const std::string& dir) {
  WriteFile(Path(dir, "lfcrlf.xlt"), "! LF to CR LF\r\n10\r\n13 10\r\n");
  WriteFile(Path(dir, "fox.xlt"), "! fox to wolf\r\n" + Row("fox") + Row("wolf"));
  WriteFile(Path(dir, "e2e.xlt"), "! e to E\r\n" + Row("e") + Row("E"));

  // Code page 437 to UTF-8: each high byte becomes what iconv makes of it.
  std::vector<std::string> utf8 = IconvEachHighByte(dir, "-f CP437 -t UTF-8");
  std::string table = "! code page 437 to UTF-8, from iconv\r\n";
  for (int c = 128; c < 256; ++c) table += Row(std::string(1, static_cast<char>(c))) + Row(utf8[c - 128]);
  WriteFile(Path(dir, "utf8.xlt"), table);

  // Code page 437 to Latin-1 as iconv -c does it: a byte or nothing. Applied one after
  // another, a translation must come before any whose result is its from-byte (130 -> 233
  // before 233 -> nothing), so that each byte is translated once, as iconv does it; the
  // order is a depth-first one along those results (it has no cycle).
  std::vector<std::string> latin1 = IconvEachHighByte(dir, "-c -f CP437 -t LATIN1");
  std::vector<int> order;
  std::vector<int> state(256, 0);
  std::function<void(int)> visit = [&](int c) {
    if (state[c] == 2) return;
    if (state[c] == 1) Fail("the Latin-1 mapping has a cycle");
    state[c] = 1;
    const std::string& to = latin1[c - 128];
    if (!to.empty() && static_cast<unsigned char>(to[0]) >= 128) visit(static_cast<unsigned char>(to[0]));
    state[c] = 2;
    order.push_back(c);
  };
  for (int c = 128; c < 256; ++c) visit(c);
  table = "! code page 437 to Latin-1, from iconv -c\r\n";
  std::string script;
  for (int c : order) {
    const std::string from(1, static_cast<char>(c));
    const std::string& to = latin1[c - 128];
    table += Row(from) + Row(to);
    script += "s/" + from + "/" + to + "/g\n";
  }
  WriteFile(Path(dir, "latin1.xlt"), table);
  WriteFile(Path(dir, "latin1.sed"), script);

  // 512 words, each to a form with capitals: the first letter, the whole word, or the
  // first letter and a mark, in turn. From-strings are lower-case letters only and every
  // to-string holds a capital, so a line that any translation matched differs from the
  // source.
  const Vocabulary& vocabulary = TheVocabulary();
  table = "! 512 words to capitals\r\n";
  script.clear();
  for (size_t i = 0; i < vocabulary.tableWords.size(); ++i) {
    const std::string& from = vocabulary.words[vocabulary.tableWords[i]];
    std::string to = from;
    to[0] = static_cast<char>(to[0] - 32);
    if (i % 3 == 1) {
      for (char& c : to) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    } else if (i % 3 == 2) {
      to += '\'';
    }
    table += Row(from) + Row(to);
    script += "s/" + from + "/" + to + "/g\n";
  }
  WriteFile(Path(dir, "w512.xlt"), table);
  WriteFile(Path(dir, "w512.sed"), script);
}

// The inputs, each generated again only when its recipe changed (a stamp file beside it).
void EnsureData(const Options& options, const std::vector<std::pair<std::string, double>>& crlf,
                const std::vector<std::pair<std::string, double>>& lf) {
  if (mkdir(options.dataDir.c_str(), 0755) != 0 && errno != EEXIST) Fail("cannot create " + options.dataDir);
  auto ensure = [&](const std::string& name, double mib, bool withCr) {
    const std::string path = Path(options.dataDir, name);
    const std::string stamp = path + ".stamp";
    const std::string recipe = std::string(kGeneratorVersion) + (withCr ? " crlf " : " lf ") + Fixed(mib, 3) + "\n";
    if (Exists(path) && ReadFile(stamp) == recipe) return;
    std::printf("generating %s (%.0f MiB) ...\n", path.c_str(), mib);
    std::fflush(stdout);
    const uint64_t seed = (withCr ? 0xC0FFEE : 0xF00D) + static_cast<uint64_t>(mib * 1024);
    GenerateText(path, static_cast<uint64_t>(mib * kMiB), seed, withCr);
    WriteFile(stamp, recipe);
  };
  for (const auto& [name, mib] : crlf) ensure(name, mib, true);
  for (const auto& [name, mib] : lf) ensure(name, mib, false);
  WriteTables(options.dataDir);
}

// Our program on a file pair: trline and trbyte take names relative to the directory.
Command Ours(const Options& options, const std::string& program, const std::string& in,
             const std::string& out, const std::string& table) {
  Command c;
  c.label = program + " " + table;
  c.argv = {options.binDir + "/" + program, in, out, table, "/f"};
  c.output = out;
  c.ours = true;
  return c;
}

Command Filter(const std::string& label, std::vector<std::string> argv, const std::string& in,
               const std::string& out, bool mustEqualOurs) {
  Command c;
  c.label = label;
  c.argv = std::move(argv);
  c.stdinPath = in;
  c.stdoutPath = out;
  c.output = out;
  c.mustEqualOurs = mustEqualOurs;
  return c;
}

// The time of cat copying the file, as a filter must: read into memory and written out.
// With an O_APPEND destination cat 9 does not hand the copy to the kernel
// (copy_file_range), which no program that looks at the bytes can do.
Command CatUserSpace(const std::string& in, const std::string& out) {
  Command c = Filter("cat < in >> out (read, write)", {"cat"}, in, out, false);
  c.appendOutput = true;
  return c;
}

Command CatInKernel(const std::string& in, const std::string& out) {
  return Filter("cat < in > out (copy_file_range)", {"cat"}, in, out, false);
}

// Counts the lines of the source and how many of them our output changed.
std::string EveryLineTouched(const std::string& dir, const std::string& in, const std::string& out) {
  BlockReader a(Path(dir, in)), b(Path(dir, out));
  std::string lineA, lineB, bufferA, bufferB;
  size_t posA = 0, posB = 0;
  auto nextLine = [](BlockReader& reader, std::string& buffer, size_t& pos, std::string& line) {
    line.clear();
    for (;;) {
      size_t nl = buffer.find('\n', pos);
      if (nl != std::string::npos) {
        line.append(buffer, pos, nl - pos + 1);
        pos = nl + 1;
        return true;
      }
      line.append(buffer, pos, std::string::npos);
      buffer = reader.Next();
      pos = 0;
      if (buffer.empty()) return !line.empty();
    }
  };
  uint64_t lines = 0, touched = 0;
  while (nextLine(a, bufferA, posA, lineA)) {
    if (!nextLine(b, bufferB, posB, lineB)) return "our output has fewer lines than the source";
    ++lines;
    if (lineA != lineB) ++touched;
  }
  if (touched != lines) {
    return std::to_string(lines - touched) + " of " + std::to_string(lines) + " lines untouched";
  }
  return {};
}

// The source must hold what the job translates, or the comparison proves little.
std::string Holds(const std::string& dir, const std::string& in, std::string_view what, uint64_t atLeast) {
  BlockReader reader(Path(dir, in));
  std::string carry;
  uint64_t count = 0;
  for (std::string_view block = reader.Next(); !block.empty(); block = reader.Next()) {
    std::string text = carry + std::string(block);
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    carry = text.size() >= what.size() ? text.substr(text.size() - what.size() + 1) : text;
  }
  if (count < atLeast) return "the source holds too few of \"" + Printable(what) + "\"";
  return {};
}

std::vector<Job> MakeJobs(const Options& options, const std::string& big, const std::string& bigLf,
                          const std::string& words) {
  std::vector<Job> jobs;
  {
    Job job{"lf-crlf", "LF -> CR LF", bigLf, {}, {}, {}};
    Command ours = Filter("trpipe lfcrlf.xlt", {options.binDir + "/trpipe", "lfcrlf.xlt"}, bigLf, "o-trpipe.txt", false);
    ours.ours = true;
    job.commands = {ours, Filter("unix2dos", {"unix2dos"}, bigLf, "o-unix2dos.txt", true),
                    CatUserSpace(bigLf, "o-cat.txt"), CatInKernel(bigLf, "o-catk.txt")};
    job.targets = {{Target::kFasterBy, 1, 5}, {Target::kAtMost, 2, 2}};
    job.check = [bigLf](const std::string& dir) { return Holds(dir, bigLf, "\n", 1000); };
    jobs.push_back(job);
  }
  {
    Job job{"fox-wolf", "one word -> another", bigLf, {}, {}, {}};
    Command ours = Filter("trpipe fox.xlt", {options.binDir + "/trpipe", "fox.xlt"}, bigLf, "o-trpipe.txt", false);
    ours.ours = true;
    job.commands = {ours, Filter("sed s/fox/wolf/g", {"sed", "s/fox/wolf/g"}, bigLf, "o-sed.txt", true),
                    CatUserSpace(bigLf, "o-cat.txt"), CatInKernel(bigLf, "o-catk.txt")};
    job.targets = {{Target::kFasterBy, 1, 5}, {Target::kAtMost, 2, 1.5}};
    job.check = [bigLf](const std::string& dir) { return Holds(dir, bigLf, "fox", 1000); };
    jobs.push_back(job);
  }
  {
    Job job{"cp437-utf8", "CP437 -> UTF-8", big, {}, {}, {}};
    job.commands = {Ours(options, "trbyte", big, "o-trbyte.txt", "utf8.xlt"),
                    Filter("iconv -f CP437 -t UTF-8", {"iconv", "-f", "CP437", "-t", "UTF-8"}, big, "o-iconv.txt", true)};
    job.targets = {{Target::kFasterBy, 1, 3}};
    job.check = [big](const std::string& dir) { return Holds(dir, big, "\x82", 1000); };
    jobs.push_back(job);
  }
  {
    Job job{"one-byte", "one byte -> another", big, {}, {}, {}};
    job.commands = {Ours(options, "trbyte", big, "o-trbyte.txt", "e2e.xlt"),
                    Filter("tr e E", {"tr", "e", "E"}, big, "o-tr.txt", true)};
    job.targets = {{Target::kAtMost, 1, 1}};
    job.check = [big](const std::string& dir) { return Holds(dir, big, "e", 1000); };
    jobs.push_back(job);
  }
  {
    Job job{"cp437-latin1", "CP437 -> Latin-1, CR LF text", big, {}, {}, {}};
    job.commands = {Ours(options, "trline", big, "o-trline.txt", "latin1.xlt"),
                    Filter("sed -f latin1.sed (128 s///g)", {"sed", "-f", "latin1.sed"}, big, "o-sed.txt", true),
                    Filter("iconv -c -f CP437 -t LATIN1", {"iconv", "-c", "-f", "CP437", "-t", "LATIN1"}, big, "o-iconv.txt", true)};
    job.targets = {{Target::kFasterBy, 1, 20}, {Target::kAtMost, 2, 1.5}};
    job.check = [big](const std::string& dir) { return Holds(dir, big, "\xC4", 10); };
    jobs.push_back(job);
  }
  {
    Job job{"words512", "512 translations, every line touched", words, {}, {}, {}};
    job.commands = {Ours(options, "trline", words, "o-trline.txt", "w512.xlt"),
                    Filter("sed -f w512.sed (512 s///g)", {"sed", "-f", "w512.sed"}, words, "o-sed.txt", true)};
    job.targets = {{Target::kFasterBy, 1, 10}};
    job.check = [words](const std::string& dir) { return EveryLineTouched(dir, words, "o-trline.txt"); };
    jobs.push_back(job);
  }
  if (!options.only.empty()) {
    std::vector<Job> chosen;
    for (Job& job : jobs) {
      if (options.only.count(job.name)) chosen.push_back(job);
    }
    if (chosen.size() != options.only.size()) Fail("unknown job in --only");
    jobs = chosen;
  }
  return jobs;
}

// Every command once; each output that must equal ours is compared byte for byte. This
// run also brings the inputs into the page cache.
void CheckOutputs(Job& job, const std::string& dir) {
  std::printf("checking %-13s", job.name.c_str());
  std::fflush(stdout);
  for (Command& command : job.commands) Run(command, dir);
  const std::string ours = Path(dir, job.commands[0].output);
  for (const Command& command : job.commands) {
    if (!command.mustEqualOurs) continue;
    const std::string theirs = Path(dir, command.output);
    if (auto at = FirstDifference(ours, theirs)) {
      std::printf("\n");
      Fail("job " + job.name + ": our output differs from \"" + command.label + "\" at byte " +
           std::to_string(*at) + "\n  ours:   ..." + Around(ours, *at) + "\n  theirs: ..." +
           Around(theirs, *at));
    }
    std::printf(" = %s;", command.label.c_str());
  }
  if (job.check) {
    std::string problem = job.check(dir);
    if (!problem.empty()) Fail("job " + job.name + ": " + problem);
  }
  std::printf(" ok\n");
  for (const Command& command : job.commands) std::remove(Path(dir, command.output).c_str());
}

// The commands in turn, round after round, each round starting one further on so that
// no command always follows the same other.
void TimeJob(Job& job, const Options& options) {
  const size_t n = job.commands.size();
  for (int round = 0; round < options.rounds; ++round) {
    for (size_t k = 0; k < n; ++k) {
      Command& command = job.commands[(k + static_cast<size_t>(round)) % n];
      command.runs.push_back(Run(command, options.dataDir));
      std::remove(Path(options.dataDir, command.output).c_str());
    }
  }
}

std::string TargetText(const Target& target) {
  if (target.kind == Target::kFasterBy) return ">= " + Fixed(target.factor, 0) + "x faster";
  if (target.factor == 1) return "no slower";
  return "<= " + Fixed(target.factor, 1) + "x its time";
}

bool Met(const Target& target, double ratio) {
  return target.kind == Target::kFasterBy ? ratio <= 1 / target.factor : ratio <= target.factor;
}

struct Verdict {
  int met = 0;
  int missed = 0;
  std::vector<std::string> misses;
};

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
    std::string ratio = i == 0 ? "" : Fixed(oursSeconds / seconds, 3);
    std::string targetText, met;
    if (i == 0) {
      targetText = "RSS <= 8 MiB";
      bool ok = rss > 0 && rss <= kRssTargetKiB;
      met = rss == 0 ? "unknown" : ok ? "yes" : "NO";
      if (ok) {
        ++verdict->met;
      } else {
        ++verdict->missed;
        verdict->misses.push_back(job.name + ": peak RSS");
      }
    }
    for (const Target& target : job.targets) {
      if (target.peer != i) continue;
      targetText = TargetText(target);
      bool ok = Met(target, oursSeconds / seconds);
      met = ok ? "yes" : "NO";
      if (ok) {
        ++verdict->met;
      } else {
        ++verdict->missed;
        verdict->misses.push_back(job.name + ": " + targetText + " than " + command.label);
      }
    }
    std::printf("| %s%s | %.3f | %.0f | %s | %s | %s | %s |\n", command.ours ? "**" : "",
                (command.label + (command.ours ? "**" : "")).c_str(), seconds, mb / seconds,
                rss ? Fixed(static_cast<double>(rss) / 1024, 1).c_str() : "?", ratio.c_str(),
                targetText.c_str(), met.c_str());
  }
}

// hyperfine's own view of the same commands, for whoever doubts ours.
void RunHyperfine(const Job& job, const Options& options) {
  std::string outputs;
  for (const Command& command : job.commands) outputs += " " + command.output;
  std::string shell = "cd '" + options.dataDir + "' && hyperfine --style basic --warmup 1 --runs " +
                      std::to_string(options.rounds) + " --prepare 'rm -f" + outputs + "'";
  for (const Command& command : job.commands) {
    std::string line;
    for (const std::string& arg : command.argv) line += "'" + arg + "' ";
    line += "< " + (command.stdinPath.empty() ? std::string("/dev/null") : command.stdinPath);
    line += command.appendOutput ? " >> " : " > ";
    line += command.stdoutPath.empty() ? "/dev/null" : command.stdoutPath;
    line += " 2>/dev/null";
    std::string quoted;
    for (char c : line) {
      if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
      quoted += c;
    }
    shell += " \"" + quoted + "\"";
  }
  std::printf("\n== hyperfine: %s\n", job.name.c_str());
  std::fflush(stdout);
  if (std::system(shell.c_str()) != 0) std::printf("(hyperfine failed or is missing)\n");
  for (const Command& command : job.commands) std::remove(Path(options.dataDir, command.output).c_str());
}

std::string Machine() {
  std::string model = "unknown CPU";
  std::string cpuinfo = ReadFile("/proc/cpuinfo");
  size_t at = cpuinfo.find("model name");
  if (at != std::string::npos) {
    size_t colon = cpuinfo.find(':', at), nl = cpuinfo.find('\n', at);
    model = cpuinfo.substr(colon + 2, nl - colon - 2);
  }
  return std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " x " + model;
}

std::string FileName(const char* prefix, double mib) {
  return std::string(prefix) + Fixed(mib, mib == std::floor(mib) ? 0 : 1) + ".txt";
}

int RunPeers(const Options& options) {
  const std::string big = FileName("c", options.sizeMiB);
  const std::string bigLf = FileName("l", options.sizeMiB);
  const std::string words = FileName("w", options.words512MiB);
  EnsureData(options, {{big, options.sizeMiB}, {words, options.words512MiB}}, {{bigLf, options.sizeMiB}});
  std::vector<Job> jobs = MakeJobs(options, big, bigLf, words);
  for (Job& job : jobs) CheckOutputs(job, options.dataDir);
  for (Job& job : jobs) {
    std::printf("timing %s ...\n", job.name.c_str());
    std::fflush(stdout);
    TimeJob(job, options);
  }
  Verdict verdict;
  std::printf("\nmachine: %s; medians of %d rounds; MB = 10^6 bytes of input\n", Machine().c_str(),
              options.rounds);
  for (const Job& job : jobs) PrintJob(job, options.dataDir, &verdict);
  std::printf("\ntargets met: %d of %d\n", verdict.met, verdict.met + verdict.missed);
  for (const std::string& miss : verdict.misses) std::printf("NOT MET: %s\n", miss.c_str());
  if (options.hyperfine) {
    for (const Job& job : jobs) RunHyperfine(job, options);
  }
  return 0;
}

// Our programs alone at three sizes: the time should grow in proportion to the input and
// the peak memory not at all.
int RunGrowth(const Options& options) {
  const std::vector<double> sizes = {options.sizeMiB / 16, options.sizeMiB / 4, options.sizeMiB};
  std::vector<std::pair<std::string, double>> crlf, lf;
  for (double mib : sizes) {
    crlf.push_back({FileName("c", mib), mib});
    lf.push_back({FileName("l", mib), mib});
  }
  EnsureData(options, crlf, lf);
  std::printf("\nmachine: %s; medians of %d rounds\n", Machine().c_str(), options.rounds);
  std::printf("| job | MiB | median s | s per 64 MiB | peak RSS MiB |\n| --- | ---: | ---: | ---: | ---: |\n");
  bool linear = true, flat = true;
  std::vector<std::string> problems;
  for (size_t j = 0;; ++j) {
    std::vector<std::vector<Job>> bySize;
    for (size_t s = 0; s < sizes.size(); ++s) {
      bySize.push_back(MakeJobs(options, crlf[s].first, lf[s].first, crlf[s].first));
    }
    if (j >= bySize[0].size()) break;
    std::vector<Command> ours;
    for (size_t s = 0; s < sizes.size(); ++s) ours.push_back(bySize[s][j].commands[0]);
    for (Command& command : ours) Run(command, options.dataDir);  // warm the cache
    for (int round = 0; round < options.rounds; ++round) {
      for (Command& command : ours) {
        command.runs.push_back(Run(command, options.dataDir));
        std::remove(Path(options.dataDir, command.output).c_str());
      }
    }
    const std::string& name = bySize[0][j].name;
    std::vector<double> perUnit;
    std::vector<long> rss;
    for (size_t s = 0; s < sizes.size(); ++s) {
      double seconds = MedianSeconds(ours[s]);
      double mib = static_cast<double>(FileSize(Path(options.dataDir, crlf[s].first))) / kMiB;
      perUnit.push_back(seconds / mib * 64);
      rss.push_back(PeakRss(ours[s]));
      std::printf("| %s | %.0f | %.3f | %.3f | %.1f |\n", name.c_str(), sizes[s], seconds,
                  perUnit.back(), static_cast<double>(rss.back()) / 1024);
    }
    // Linear: the largest input costs no more per byte than the smallest, within noise.
    if (perUnit.back() > perUnit.front() * 1.25) {
      linear = false;
      problems.push_back(name + ": time per byte grows");
    }
    // Flat: the peak memory at the largest size is the smallest one's, within 256 KiB.
    if (rss.back() > rss.front() + 256) {
      flat = false;
      problems.push_back(name + ": memory grows");
    }
  }
  std::printf("\ntime linear: %s; memory flat: %s\n", linear ? "yes" : "NO", flat ? "yes" : "NO");
  for (const std::string& problem : problems) std::printf("NOT MET: %s\n", problem.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  // Bytes are bytes for sed and tr, and the programs' messages stay as they are.
  setenv("LC_ALL", "C", 1);
  for (const char* program : {"trline", "trbyte", "trpipe"}) {
    if (access((options.binDir + "/" + program).c_str(), X_OK) != 0) {
      Fail(std::string("no ") + program + " in " + options.binDir + " (use --bin)");
    }
  }
  if (access(kGnuTime, X_OK) != 0) {
    std::fprintf(stderr, "xlt_bench: %s is missing (Debian package time): peak memory is not measured\n", kGnuTime);
  }
  return options.growth ? RunGrowth(options) : RunPeers(options);
}
