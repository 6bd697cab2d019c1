/*
 * Names the benchmark's input files, creates them with the translation tables, and lists the jobs
 * that time our programs against others on them. InputsOf turns a size into file names, and those
 * names tie the steps together: EnsureData reads the size back out of each name to generate the
 * file, and MakeJobs puts the names into commands and checks. EnsureData has to finish before a
 * job runs, since the commands expect texts, tables and sed scripts in the data directory.
 * Generated texts carry a stamp with their recipe and are reused while it matches. A check returns
 * an empty string when it is satisfied, otherwise what is wrong.
 */
#include "bench/jobs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "bench/files.h"
#include "bench/table_files.h"
#include "bench/text.h"

namespace bench {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;
// Part of every stamp. A stamp records the kind and size of a text but not how it is generated, so
// after a change to a generator or to its arguments below this must change too, or old files stay
// in use.
constexpr const char* kGeneratorVersion = "xlt text 1";

// Each kind needs an entry in kRecipes and a case in the switch of EnsureData; at() throws for a
// kind that has no recipe.
enum class Kind { kWords, kWordsLf, kDense, kPieces, kPhrases, kWords25, kDistinct, kRuns248, kRuns100 };

// The tables of the jobs whose translations occur everywhere: 512 of them, each the
// pair's first or second in turn.
Translations InTurn(const std::string& from1, const std::string& to1, const std::string& from2,
                    const std::string& to2) {
  Translations table;
  // Even places get the first pair and odd ones the second, so the table begins with the first,
  // ends with the second and holds 256 of each.
  for (int i = 0; i < 512; ++i) table.emplace_back(i % 2 ? from2 : from1, i % 2 ? to2 : to1);
  return table;
}

std::string FileName(const char* prefix, double mib, const std::string& suffix = "") {
  // A whole size is written without decimals, others with one: 64 gives c64.txt and 0.5 gives
  // c0.5.txt. EnsureData parses the number again with atof, so the prefix must be one letter and a
  // suffix must not begin with anything that could continue a number.
  return std::string(prefix) + Fixed(mib, mib == std::floor(mib) ? 0 : 1) + suffix + ".txt";
}

// A table that xltgen writes, for the programs and the character sets its arguments name.
void Xltgen(const Options& options, const std::string& name, std::vector<std::string> arguments) {
  Command command;
  command.label = "xltgen for " + name;
  command.argv = {options.binDir + "/xltgen"};
  command.argv.insert(command.argv.end(), arguments.begin(), arguments.end());
  command.stdoutPath = Path(options.dataDir, name);
  command.output = name;
  Run(command, options.dataDir);
}

// These files have no stamp and are written anew at each call, so a changed table takes effect
// without regenerating the texts. In a table, a title line after "!" is followed by pairs of
// lines, what to find and what to put there, as decimal byte values: 10 becomes 13 10.
void WriteTables(const Options& options) {
  const std::string& dir = options.dataDir;
  WriteFile(Path(dir, "lfcrlf.xlt"), "! LF to CR LF\r\n10\r\n13 10\r\n");
  WriteFile(Path(dir, "fox.xlt"), "! fox to wolf\r\n" + Row("fox") + Row("wolf"));
  WriteFile(Path(dir, "e2e.xlt"), "! e to E\r\n" + Row("e") + Row("E"));
  WriteFile(Path(dir, "crlflf.xlt"), "! CR LF to LF\r\n13 10\r\n10\r\n");
  Xltgen(options, "utf8.xlt", {"--for", "trbyte", "CP437", "UTF-8"});
  // As iconv -c does it: what Latin-1 lacks is dropped. xltgen orders the translations
  // so that none changes the result of another, which sed needs as much as trline.
  Xltgen(options, "latin1.xlt", {"--for", "trline", "--unmappable", "drop", "CP437", "ISO-8859-1"});
  // Made from the table that xltgen has just written, so this must follow that call; sed then
  // applies the same translations in the same order as trline.
  WriteSedScript(dir, "latin1.sed", ReadTable(Path(dir, "latin1.xlt")));
  const Translations words = Words512();
  WriteTable(dir, "w512.xlt", "512 words to capitals", words);
  WriteSedScript(dir, "w512.sed", words);
  const Translations pieces = Pieces512();
  WriteTable(dir, "p512.xlt", "512 pieces of two and three letters", pieces);
  WriteSedScript(dir, "p512.sed", pieces);
  WriteTable(dir, "g512.xlt", "512 words and phrases to capitals", Phrases512());
  // Replacing aa by itself leaves the text as it was, so each of the 512 translations finds as
  // many matches as the first one did.
  WriteTable(dir, "aa512.xlt", "512 times aa to aa", InTurn("aa", "aa", "aa", "aa"));
  WriteTable(dir, "ab512.xlt", "512 times ab to ab", InTurn("ab", "ab", "ab", "ab"));
  // Each translation undoes the one before: aaaa becomes bbbb, then aaaa again. After an even
  // number of them the run of letters is back where it began.
  WriteTable(dir, "swap512.xlt", "aa to bb and bb to aa in turn", InTurn("aa", "bb", "bb", "aa"));
  // Here the line changes its length at every step: a line of 100 a grows to 200 bytes and shrinks
  // to 100 again.
  WriteTable(dir, "grow512.xlt", "a to ab and ab to a in turn", InTurn("a", "ab", "ab", "a"));
}

// Our program on a file pair: trline and trbyte take names relative to the directory.
Command Ours(const Options& options, const std::string& program, const std::string& in,
             const std::string& out, const std::string& table) {
  // The program opens both files itself, so no redirection is set, and `output` has to name the
  // file for whoever compares it.
  Command c;
  c.label = program + " " + table;
  c.argv = {options.binDir + "/" + program, in, out, table, "/f"};
  c.output = out;
  c.role = Role::kOurs;
  return c;
}

// A command between two redirected files. The label is separate from argv, so it can say more than
// the command line does. mustEqualOurs is for programs that do the same translation as our command
// in the job; a plain copy passes false.
Command Filter(const std::string& label, std::vector<std::string> argv, const std::string& in,
               const std::string& out, bool mustEqualOurs, Role role = Role::kPeer) {
  Command c;
  c.label = label;
  c.argv = std::move(argv);
  c.stdinPath = in;
  c.stdoutPath = out;
  c.output = out;
  c.mustEqualOurs = mustEqualOurs;
  c.role = role;
  return c;
}

// The time of cat copying the file, as a filter must: read into memory and written out.
// With an O_APPEND destination cat 9 does not hand the copy to the kernel
// (copy_file_range), which no program that looks at the bytes can do.
Command CatUserSpace(const std::string& in, const std::string& out) {
  Command c = Filter("cat < in >> out (read, write)", {"cat"}, in, out, false, Role::kFloor);
  c.appendOutput = true;
  return c;
}

// With an ordinary destination cat can leave the copying to the kernel, and the bytes never pass
// through the program. A translator cannot do that, so the role is kInfo and not kFloor.
Command CatInKernel(const std::string& in, const std::string& out) {
  return Filter("cat < in > out (copy_file_range)", {"cat"}, in, out, false, Role::kInfo);
}

// The floor of a file filter that reads and writes in the 4096-byte blocks of trbyte
// and trline: one read and one write per block.
Command DdBlocks(const std::string& in, const std::string& out) {
  // dd gets its files as if= and of=, hence the two empty redirections. status=none keeps its
  // transfer statistics off the terminal.
  Command c = Filter("dd bs=4096", {"dd", "if=" + in, "of=" + out, "bs=4096", "status=none"}, "", "", false,
                     Role::kFloor);
  // Filter has set this to the empty stdout path, so the real file is named afterwards.
  c.output = out;
  return c;
}

// Counts the lines of the source and how many of them our output changed.
std::string EveryLineTouched(const std::string& dir, const std::string& in, const std::string& out) {
  // The files are read in step, each with its own buffer and position, so that large files need
  // only a block and a line of each in memory.
  BlockReader a(Path(dir, in)), b(Path(dir, out));
  std::string lineA, lineB, bufferA, bufferB;
  size_t posA = 0, posB = 0;
  // Gives the next line with its line feed, joined over as many blocks as it spans. From the
  // blocks "ab" and "c\nd" the first call makes "abc\n", the second "d", and the third returns
  // false.
  auto nextLine = [](BlockReader& reader, std::string& buffer, size_t& pos, std::string& line) {
    line.clear();
    for (;;) {
      size_t nl = buffer.find('\n', pos);
      if (nl != std::string::npos) {
        line.append(buffer, pos, nl - pos + 1);
        pos = nl + 1;
        return true;
      }
      // The rest of the buffer is the start of a line that goes on in the next block; it must be
      // saved before the buffer is replaced.
      line.append(buffer, pos, std::string::npos);
      buffer = reader.Next();
      pos = 0;
      // At the end of the file a last line without a line feed still counts, but nothing at all
      // does not.
      if (buffer.empty()) return !line.empty();
    }
  };
  uint64_t lines = 0, touched = 0;
  while (nextLine(a, bufferA, posA, lineA)) {
    if (!nextLine(b, bufferB, posB, lineB)) return "our output has fewer lines than the source";
    ++lines;
    // Line n is compared with line n, so this suits only tables that leave line breaks alone; an
    // added or removed one would shift all lines after it.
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
    // The search goes on behind each match, so matches within this text do not overlap.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    // Keeps the last bytes, one fewer than `what` has: too short for a whole match, so none is
    // counted twice, but enough for one cut by the block's end. For "fox", a block ending in "fo"
    // carries "fo", and an "x" at the start of the next completes it. For a single byte nothing is
    // carried.
    carry = text.size() >= what.size() ? text.substr(text.size() - what.size() + 1) : text;
  }
  if (count < atLeast) return "the source holds too few of \"" + Printable(what) + "\"";
  return {};
}

// Of the bytes of the source's first megabyte, the share from 128 up must be the one asked for.
std::string HasDensity(const std::string& dir, const std::string& in, double percent) {
  BlockReader reader(Path(dir, in));
  uint64_t high = 0, all = 0;
  // The limit is tested between blocks, so whole blocks are counted until there are at least
  // 1048576 bytes or the file ends.
  for (std::string_view block = reader.Next(); !block.empty() && all < (1 << 20); block = reader.Next()) {
    // The loop variable must be unsigned: where char is signed, bytes from 128 up would be
    // negative and none would be counted.
    for (unsigned char c : block) high += c >= 128;
    all += block.size();
  }
  const double share = 100.0 * static_cast<double>(high) / static_cast<double>(all);
  // Half a percentage point either way is accepted: when 30 is asked for, 29.6 passes and 30.6
  // does not.
  if (std::fabs(share - percent) > 0.5) return "the source has " + Fixed(share, 2) + " % bytes from 128 up";
  return {};
}

// Most translations must occur in most lines of the source: in the first 2000 lines, at
// least half of the translations occur in more than half of them.
std::string MostOccurInMost(const std::string& dir, const std::string& in, const Translations& table) {
  BlockReader reader(Path(dir, in));
  // The sample is taken from the first block alone. At 65536 bytes that holds 2000 lines only if
  // they average less than 33 bytes with their CR LF; otherwise fewer lines are judged.
  const std::string text(reader.Next());
  std::vector<std::string> lines;
  for (size_t start = 0; lines.size() < 2000;) {
    const size_t end = text.find("\r\n", start);
    // A line cut by the end of the block has no CR LF and is left out.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  size_t often = 0;
  for (const auto& [from, to] : table) {
    // A count that hides the parameter `in`, the file name, inside this loop.
    size_t in = 0;
    for (const std::string& line : lines) in += line.find(from) != std::string::npos;
    // Doubling avoids the rounding of a division. More than half is needed here, 1001 of 2000
    // lines, while below exactly half of the table is enough, 256 of 512.
    often += 2 * in > lines.size();
  }
  if (2 * often < table.size()) return std::to_string(often) + " translations occur in most lines";
  return {};
}

// The files of the in-place job: kSmallFiles pieces of kSmallFileSize bytes of the
// CR LF text, in the directory `kSmallFilesDir` (the pristine copies), and all of them
// in one file, for the input's size.
constexpr int kSmallFiles = 1000;
// 1000 files of 65536 bytes are 65536000 bytes, or 62.5 MiB; the text they are cut from must hold
// at least that.
constexpr size_t kSmallFileSize = 64 * 1024;
// Relative to the data directory. OverSmallFiles uses it bare in its shell line, so its commands
// have to run from there.
constexpr const char* kSmallFilesDir = "many";

std::string SmallFileName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "f%04d.txt", i);
  return name;
}

void EnsureSmallFiles(const Options& options, const std::string& from) {
  const std::string dir = Path(options.dataDir, kSmallFilesDir);
  const std::string all = Path(options.dataDir, "many.txt");
  const std::string stamp = all + ".stamp";
  // The recipe names the source text, so pieces cut from a text of another size are made again.
  const std::string recipe = std::string(kGeneratorVersion) + " small files of " + from + "\n";
  // Only many.txt and its stamp are looked at, not the thousand pieces; to have the pieces made
  // anew, remove the stamp.
  if (Exists(all) && ReadFile(stamp) == recipe) return;
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) Fail("cannot create " + dir);
  BlockReader reader(Path(options.dataDir, from));
  std::string text, whole;
  for (int i = 0; i < kSmallFiles; ++i) {
    // Collects blocks until a piece is full; what is left over begins the next piece. Pieces are
    // cut by size and not at line ends, so a line may be split between two files.
    while (text.size() < kSmallFileSize) {
      const std::string_view block = reader.Next();
      // At the end of the source Next gives empty blocks, and without this stop the loop would
      // wait for ever for a full piece.
      if (block.empty()) Fail(from + " is too small for the small files");
      text += block;
    }
    const std::string piece = text.substr(0, kSmallFileSize);
    text.erase(0, kSmallFileSize);
    WriteFile(Path(dir, SmallFileName(i)), piece);
    whole += piece;
  }
  // The big file and the stamp come after the pieces, because the early return above takes these
  // two as proof that the pieces exist.
  WriteFile(all, whole);
  WriteFile(stamp, recipe);
}

// A program run over copies of the small files in `dir`, put back before each run.
Command OverSmallFiles(const std::string& label, std::vector<std::string> argv, const std::string& dir, Role role) {
  Command c;
  c.label = label;
  for (int i = 0; i < kSmallFiles; ++i) argv.push_back(dir + "/" + SmallFileName(i));
  c.argv = std::move(argv);
  // The programs change the files in place, so a second run without this would find the work
  // already done. The old directory is removed first because cp -r into an existing one would put
  // the copy inside it, as dir/many. `dir` enters the shell line as it is and must be a plain
  // name.
  c.prepare = {"sh", "-c", "rm -rf " + dir + " && cp -r " + kSmallFilesDir + " " + dir};
  c.role = role;
  return c;
}

// Both programs made the same of each small file.
std::string SameSmallFiles(const std::string& dir, const std::string& a, const std::string& b) {
  for (int i = 0; i < kSmallFiles; ++i) {
    const std::string name = SmallFileName(i);
    // The optional is tested for holding a value, so a difference at offset 0 counts as well.
    if (FirstDifference(Path(dir, a + "/" + name), Path(dir, b + "/" + name))) {
      return a + "/" + name + " differs from " + b + "/" + name;
    }
  }
  return {};
}

}  // namespace

// With ownSizes the words512 and pieces texts take their sizes from the options; without it both
// follow `mib`, and words512 is the same file as words. The phrases text and the four "a" files
// never depend on `mib`.
Inputs InputsOf(const Options& options, double mib, bool ownSizes) {
  Inputs inputs;
  inputs.words = FileName("c", mib);
  inputs.wordsLf = FileName("l", mib);
  inputs.words512 = ownSizes ? FileName("w", options.words512MiB) : inputs.words;
  inputs.dense = FileName("d", mib, "-" + Fixed(options.densityPercent, 1));
  inputs.pieces = FileName("p", ownSizes ? options.piecesMiB : mib);
  inputs.phrases = FileName("g", options.words512MiB);
  inputs.words25 = FileName("a", options.everywhereMiB, "w25");
  inputs.distinct = FileName("a", options.everywhereMiB, "ab");
  inputs.runs248 = FileName("a", options.everywhereMiB, "r248");
  inputs.runs100 = FileName("a", options.everywhereMiB, "r100");
  return inputs;
}

// `sizes` must not be empty, and its last entry must be the largest, as the small files are cut
// from its text. options.only is not consulted: the inputs of all jobs are made.
void EnsureData(const Options& options, const std::vector<Inputs>& sizes) {
  if (mkdir(options.dataDir.c_str(), 0755) != 0 && errno != EEXIST) Fail("cannot create " + options.dataDir);
  // Makes one input unless the file exists with a matching stamp. For 64 MiB of words the stamp
  // reads "xlt text 1 crlf 64.000".
  auto ensure = [&](const std::string& name, Kind kind, double mib) {
    const std::string path = Path(options.dataDir, name);
    const std::string stamp = path + ".stamp";
    static const std::map<Kind, const char*> kRecipes = {
        {Kind::kWords, " crlf "},       {Kind::kWordsLf, " lf "},          {Kind::kDense, " dense "},
        {Kind::kPieces, " pieces "},    {Kind::kPhrases, " phrases "},     {Kind::kWords25, " words25 "},
        {Kind::kDistinct, " distinct "}, {Kind::kRuns248, " runs248 "},    {Kind::kRuns100, " runs100 "}};
    std::string recipe = std::string(kGeneratorVersion) + kRecipes.at(kind) + Fixed(mib, 3);
    // The file name gives the density with one decimal only: 30 and 30.04 share a name, but their
    // stamps differ, and the text is made again.
    if (kind == Kind::kDense) recipe += " " + Fixed(options.densityPercent, 2);
    recipe += "\n";
    if (Exists(path) && ReadFile(stamp) == recipe) return;
    std::printf("generating %s (%.0f MiB) ...\n", path.c_str(), mib);
    // Without the flush the message could stay in the buffer until after the long work it
    // announces.
    std::fflush(stdout);
    const uint64_t bytes = static_cast<uint64_t>(mib * kMiB);
    // The size in KiB, added to the number that most generators get, so that different sizes get
    // different numbers: 0.5 MiB adds 512 and 64 MiB adds 65536.
    const uint64_t size = static_cast<uint64_t>(mib * 1024);
    switch (kind) {
      case Kind::kWords:
        GenerateText(path, bytes, 0xC0FFEE + size, true);
        break;
      case Kind::kWordsLf:
        GenerateText(path, bytes, 0xF00D + size, false);
        break;
      case Kind::kDense:
        GenerateDenseCodePage(path, bytes, 0xD0C437 + size, options.densityPercent);
        break;
      case Kind::kPieces:
        GeneratePieceText(path, bytes, 0x91ECE5 + size);
        break;
      case Kind::kPhrases: {
        // The table mixes words and phrases, and a phrase is an entry with a space in it. Only
        // these are handed to the generator; the check of phrases512 picks them by the same test.
        const Translations table = Phrases512();
        Translations phrases;
        for (const auto& translation : table) {
          if (translation.first.find(' ') != std::string::npos) phrases.push_back(translation);
        }
        GenerateText(path, bytes, 0x9A5E + size, true, &phrases);
        break;
      }
      case Kind::kWords25:
        GenerateLetterText(path, bytes, 0, 9, 25, "a");
        break;
      case Kind::kDistinct:
        GenerateLetterText(path, bytes, 0xAB24 + size, 9, 24, "ab");
        break;
      case Kind::kRuns248:
        GenerateLetterText(path, bytes, 0, 1, 248, "a");
        break;
      case Kind::kRuns100:
        GenerateLetterText(path, bytes, 0, 1, 100, "a");
        break;
    }
    // The stamp is written last: earlier, it would vouch for a text that an interrupted run left
    // half written.
    WriteFile(stamp, recipe);
  };
  // The size of an input is in its name: the number after its first letter.
  auto mibOf = [](const std::string& name) { return std::atof(name.c_str() + 1); };
  // atof stops at the first character that is no part of the number, so d64-30.0.txt gives 64. The
  // size generated is the one in the name: 0.33 MiB becomes c0.3.txt and is made with 0.3.
  for (const Inputs& inputs : sizes) {
    ensure(inputs.words, Kind::kWords, mibOf(inputs.words));
    ensure(inputs.wordsLf, Kind::kWordsLf, mibOf(inputs.wordsLf));
    // When words512 is the same file as words, it has just been made.
    if (inputs.words512 != inputs.words) ensure(inputs.words512, Kind::kWords, mibOf(inputs.words512));
    ensure(inputs.dense, Kind::kDense, mibOf(inputs.dense));
    ensure(inputs.pieces, Kind::kPieces, mibOf(inputs.pieces));
  }
  // The inputs of the jobs that keep their sizes at every --size.
  const Inputs& first = sizes.front();
  ensure(first.phrases, Kind::kPhrases, mibOf(first.phrases));
  ensure(first.words25, Kind::kWords25, mibOf(first.words25));
  ensure(first.distinct, Kind::kDistinct, mibOf(first.distinct));
  ensure(first.runs248, Kind::kRuns248, mibOf(first.runs248));
  ensure(first.runs100, Kind::kRuns100, mibOf(first.runs100));
  // From the largest text, which is the peers' one: the small files are the same 64 MiB
  // in every run, and a growth run's smallest text holds too little of them.
  EnsureSmallFiles(options, sizes.back().words);
  WriteTables(options);
}

// Each block fills one job: our command first, then the peers, then the plain copies. All jobs are
// built, and --only picks from them at the end.
std::vector<Job> MakeJobs(const Options& options, const Inputs& inputs) {
  const std::string& big = inputs.words;
  const std::string& bigLf = inputs.wordsLf;
  const std::string& words = inputs.words512;
  const std::string& dense = inputs.dense;
  const std::string& pieces = inputs.pieces;
  std::vector<Job> jobs;
  {
    Job job{"lf-crlf", "LF -> CR LF", bigLf, {}, {}, {}};
    // Output names such as o-trpipe.txt recur in other jobs, which overwrite them, so a job's
    // outputs must be compared and checked before the next job runs.
    Command ours = Filter("trpipe lfcrlf.xlt", {options.binDir + "/trpipe", "lfcrlf.xlt"}, bigLf, "o-trpipe.txt",
                          false, Role::kOurs);
    job.commands = {ours, Filter("unix2dos", {"unix2dos"}, bigLf, "o-unix2dos.txt", true),
                    CatUserSpace(bigLf, "o-cat.txt"), CatInKernel(bigLf, "o-catk.txt")};
    // The middle number is a place in job.commands, counted from 0: here unix2dos is to be beaten
    // by a factor of 5, and the reading and writing cat may be exceeded at most twofold.
    // Reordering the commands changes what the targets refer to.
    job.targets = {{Target::kFasterBy, 1, 5}, {Target::kAtMost, 2, 2}};
    // bigLf is a reference, but capturing it by value copies the string, so the check does not
    // depend on `inputs` still existing when it runs.
    job.check = [bigLf](const std::string& dir) { return Holds(dir, bigLf, "\n", 1000); };
    jobs.push_back(job);
  }
  {
    Job job{"fox-wolf", "one word -> another", bigLf, {}, {}, {}};
    Command ours = Filter("trpipe fox.xlt", {options.binDir + "/trpipe", "fox.xlt"}, bigLf, "o-trpipe.txt", false,
                          Role::kOurs);
    job.commands = {ours, Filter("sed s/fox/wolf/g", {"sed", "s/fox/wolf/g"}, bigLf, "o-sed.txt", true),
                    CatUserSpace(bigLf, "o-cat.txt"), CatInKernel(bigLf, "o-catk.txt")};
    job.targets = {{Target::kFasterBy, 1, 5}, {Target::kAtMost, 2, 1.5}};
    job.check = [bigLf](const std::string& dir) { return Holds(dir, bigLf, "fox", 1000); };
    jobs.push_back(job);
  }
  {
    Job job{"cp437-utf8", "CP437 -> UTF-8", big, {}, {}, {}};
    job.commands = {Ours(options, "trbyte", big, "o-trbyte.txt", "utf8.xlt"),
                    Filter("iconv -f CP437 -t UTF-8", {"iconv", "-f", "CP437", "-t", "UTF-8"}, big, "o-iconv.txt", true),
                    DdBlocks(big, "o-dd.txt")};
    job.targets = {{Target::kFasterBy, 1, 3}};
    job.check = [big](const std::string& dir) { return Holds(dir, big, "\x82", 1000); };
    jobs.push_back(job);
  }
  {
    Job job{"one-byte", "one byte -> another", big, {}, {}, {}};
    job.commands = {Ours(options, "trbyte", big, "o-trbyte.txt", "e2e.xlt"),
                    Filter("tr e E", {"tr", "e", "E"}, big, "o-tr.txt", true), DdBlocks(big, "o-dd.txt")};
    job.targets = {{Target::kAtMost, 1, 1}};
    job.check = [big](const std::string& dir) { return Holds(dir, big, "e", 1000); };
    jobs.push_back(job);
  }
  {
    Job job{"cp437-latin1", "CP437 -> Latin-1, CR LF text", big, {}, {}, {}};
    // sed and iconv must both give our bytes: the table was made with --unmappable drop, and iconv
    // -c likewise leaves out what it cannot convert.
    job.commands = {Ours(options, "trline", big, "o-trline.txt", "latin1.xlt"),
                    Filter("sed -f latin1.sed (128 s///g)", {"sed", "-f", "latin1.sed"}, big, "o-sed.txt", true),
                    Filter("iconv -c -f CP437 -t LATIN1", {"iconv", "-c", "-f", "CP437", "-t", "LATIN1"}, big,
                           "o-iconv.txt", true),
                    DdBlocks(big, "o-dd.txt")};
    job.targets = {{Target::kFasterBy, 1, 20}, {Target::kAtMost, 2, 1.5}};
    job.check = [big](const std::string& dir) { return Holds(dir, big, "\xC4", 10); };
    jobs.push_back(job);
  }
  {
    Job job{"words512", "512 translations, every line touched", words, {}, {}, {}};
    job.commands = {Ours(options, "trline", words, "o-trline.txt", "w512.xlt"),
                    Filter("sed -f w512.sed (512 s///g)", {"sed", "-f", "w512.sed"}, words, "o-sed.txt", true),
                    DdBlocks(words, "o-dd.txt")};
    // The second target compares with no other command: it asks our own, at place 0, for at least
    // 100 MB/s.
    job.targets = {{Target::kFasterBy, 1, 10}, {Target::kAtLeastMBs, 0, 100}};
    // Unlike Holds, this check reads our output too, so it can run only after the commands, and
    // the name must be the one given to our command above.
    job.check = [words](const std::string& dir) { return EveryLineTouched(dir, words, "o-trline.txt"); };
    jobs.push_back(job);
  }
  {
    const double density = options.densityPercent;
    Job job{"dense-utf8", "CP437 -> UTF-8, " + Fixed(density, 0) + " % of the bytes from 128 up", dense, {}, {}, {}};
    job.commands = {Ours(options, "trbyte", dense, "o-trbyte.txt", "utf8.xlt"),
                    Filter("iconv -f CP437 -t UTF-8", {"iconv", "-f", "CP437", "-t", "UTF-8"}, dense, "o-iconv.txt", true),
                    DdBlocks(dense, "o-dd.txt")};
    job.targets = {{Target::kAtMost, 2, 1.15}};
    job.check = [dense, density](const std::string& dir) { return HasDensity(dir, dense, density); };
    jobs.push_back(job);
  }
  {
    const double density = options.densityPercent;
    Job job{"dense-latin1", "CP437 -> Latin-1, " + Fixed(density, 0) + " % of the bytes from 128 up", dense, {}, {}, {}};
    job.commands = {Ours(options, "trline", dense, "o-trline.txt", "latin1.xlt"),
                    Filter("iconv -c -f CP437 -t LATIN1", {"iconv", "-c", "-f", "CP437", "-t", "LATIN1"}, dense,
                           "o-iconv.txt", true),
                    DdBlocks(dense, "o-dd.txt")};
    job.targets = {{Target::kAtMost, 1, 0.7}, {Target::kAtMost, 2, 1.6}};
    job.check = [dense, density](const std::string& dir) { return HasDensity(dir, dense, density); };
    jobs.push_back(job);
  }
  {
    Job job{"pieces512", "512 translations of 2- and 3-letter pieces, most in most lines", pieces, {}, {}, {}};
    job.commands = {Ours(options, "trline", pieces, "o-trline.txt", "p512.xlt"),
                    Filter("sed -f p512.sed (512 s///g)", {"sed", "-f", "p512.sed"}, pieces, "o-sed.txt", true),
                    DdBlocks(pieces, "o-dd.txt")};
    // 0.03 of what sed takes means being about 33 times as fast.
    job.targets = {{Target::kAtMost, 1, 0.03}, {Target::kAtLeastMBs, 0, 30}};
    // The table is built again here, so Pieces512 must return the same translations at each call;
    // otherwise the check would judge a table other than p512.xlt.
    job.check = [pieces](const std::string& dir) { return MostOccurInMost(dir, pieces, Pieces512()); };
    jobs.push_back(job);
  }
  const std::string xlt = options.binDir + "/xlt";
  {
    Job job{"xlt-utf8", "CP437 -> UTF-8, by xlt", big, {}, {}, {}};
    job.commands = {Filter("xlt -f CP437 -t UTF-8", {xlt, "-f", "CP437", "-t", "UTF-8"}, big, "o-xlt.txt", false,
                           Role::kOurs),
                    Filter("iconv -f CP437 -t UTF-8", {"iconv", "-f", "CP437", "-t", "UTF-8"}, big, "o-iconv.txt", true),
                    CatUserSpace(big, "o-cat.txt")};
    job.targets = {{Target::kAtMost, 1, 0.5}, {Target::kAtMost, 2, 1.3}};
    job.check = [big](const std::string& dir) { return Holds(dir, big, "\x82", 1000); };
    jobs.push_back(job);
  }
  {
    const double density = options.densityPercent;
    Job job{"xlt-latin1-c", "CP437 -> Latin-1 dropping what it lacks, by xlt, " + Fixed(density, 0) +
                                " % of the bytes from 128 up", dense, {}, {}, {}};
    job.commands = {Filter("xlt -c -f CP437 -t LATIN1", {xlt, "-c", "-f", "CP437", "-t", "LATIN1"}, dense,
                           "o-xlt.txt", false, Role::kOurs),
                    Filter("iconv -c -f CP437 -t LATIN1", {"iconv", "-c", "-f", "CP437", "-t", "LATIN1"}, dense,
                           "o-iconv.txt", true),
                    CatUserSpace(dense, "o-cat.txt")};
    job.targets = {{Target::kAtMost, 1, 0.5}, {Target::kAtMost, 2, 1.3}};
    job.check = [dense, density](const std::string& dir) { return HasDensity(dir, dense, density); };
    jobs.push_back(job);
  }
  {
    Job job{"xlt-lf-crlf", "LF -> CR LF, by xlt --stream", bigLf, {}, {}, {}};
    job.commands = {Filter("xlt -T lfcrlf.xlt --stream", {xlt, "-T", "lfcrlf.xlt", "--stream"}, bigLf, "o-xlt.txt",
                           false, Role::kOurs),
                    Filter("unix2dos", {"unix2dos"}, bigLf, "o-unix2dos.txt", true), CatUserSpace(bigLf, "o-cat.txt")};
    job.targets = {{Target::kAtMost, 1, 0.1}, {Target::kAtMost, 2, 1.2}};
    job.check = [bigLf](const std::string& dir) { return Holds(dir, bigLf, "\n", 1000); };
    jobs.push_back(job);
  }
  {
    Job job{"xlt-words512", "512 translations, every line touched, by xlt", words, {}, {}, {}};
    job.commands = {Filter("xlt -T w512.xlt", {xlt, "-T", "w512.xlt"}, words, "o-xlt.txt", false, Role::kOurs),
                    Filter("sed -f w512.sed (512 s///g)", {"sed", "-f", "w512.sed"}, words, "o-sed.txt", true),
                    CatUserSpace(words, "o-cat.txt")};
    job.targets = {{Target::kAtMost, 1, 0.01}};
    job.check = [words](const std::string& dir) { return EveryLineTouched(dir, words, "o-xlt.txt"); };
    jobs.push_back(job);
  }
  {
    Job job{"xlt-in-place", std::to_string(kSmallFiles) + " files of 64 KiB, CR LF -> LF in place", "many.txt", {}, {}, {}};
    job.commands = {OverSmallFiles("xlt -T crlflf.xlt --stream -i", {xlt, "-T", "crlflf.xlt", "--stream", "-i"},
                                   "many-xlt", Role::kOurs),
                    OverSmallFiles("dos2unix -q", {"dos2unix", "-q"}, "many-dos2unix", Role::kPeer)};
    job.targets = {{Target::kAtMost, 1, 2}};
    // The commands leave a thousand files each instead of one output, so the comparison that
    // mustEqualOurs asks for elsewhere is done here.
    job.check = [](const std::string& dir) { return SameSmallFiles(dir, "many-xlt", "many-dos2unix"); };
    // The small files are the same at every size, so this job has nothing to show about growth.
    job.scales = false;
    jobs.push_back(job);
  }
  const std::string plain = options.binDir + "/xlt_plain_lines";
  {
    const std::string& text = inputs.phrases;
    Job job{"phrases512", "512 translations, a tenth of them phrases, against the words alone", text, {}, {}, {}};
    // Hides the outer `words`. It is our own program on the same text with the table of single
    // words, so its role is changed to kPeer: it is the measure for the cost of phrases, at most a
    // quarter more. Its output rightly differs from ours, and mustEqualOurs is not set.
    Command words = Ours(options, "trline", text, "o-words.txt", "w512.xlt");
    words.label += " (the words alone)";
    words.role = Role::kPeer;
    job.commands = {Ours(options, "trline", text, "o-trline.txt", "g512.xlt"), words,
                    Filter("xlt_plain_lines g512.xlt", {plain, "g512.xlt"}, text, "o-plain.txt", true),
                    DdBlocks(text, "o-dd.txt")};
    job.targets = {{Target::kAtMost, 1, 1.25}};
    // The phrases occur at their turn: the output holds what most of them become (unless
    // a later translation changed that too).
    job.check = [](const std::string& dir) {
      int phrases = 0, shown = 0;
      for (const auto& [from, to] : Phrases512()) {
        if (from.find(' ') == std::string::npos) continue;
        ++phrases;
        // Holds returns an empty string when the replacement occurs at least 100 times, which adds
        // 1. It reads the whole output once for each phrase.
        shown += Holds(dir, "o-trline.txt", to, 100).empty();
      }
      // Half is enough: of 51 phrases 26 must show, and 25 are too few.
      if (2 * shown < phrases) return std::to_string(shown) + " of " + std::to_string(phrases) + " phrases shown";
      // Written out because the lambda's return type is deduced, which does not work from empty
      // braces.
      return std::string();
    };
    job.scales = false;
    jobs.push_back(job);
  }
  // The tables whose translations occur everywhere, against the plain algorithm.
  struct Everywhere {
    const char* name;
    const char* title;
    // A reference into `inputs`, good for the loop below, which ends before this function returns.
    const std::string& input;
    const char* table;
  } everywhere[] = {
      {"everywhere-words25", "512 x aa -> aa, words of 25 a (longer than the memo takes)", inputs.words25, "aa512.xlt"},
      {"everywhere-distinct", "512 x ab -> ab, words of 24 a and b at random (each one new)", inputs.distinct,
       "ab512.xlt"},
      {"everywhere-lines", "aa -> bb and bb -> aa in turn, 512, lines of 248 a", inputs.runs248, "swap512.xlt"},
      {"everywhere-grow", "a -> ab and ab -> a in turn, 512, lines of 100 a", inputs.runs100, "grow512.xlt"},
  };
  for (const Everywhere& each : everywhere) {
    Job job{each.name, each.title, each.input, {}, {}, {}};
    // These jobs set no check; the plain program's output, which must equal ours, is what shows
    // that the result is right.
    job.commands = {Ours(options, "trline", each.input, "o-trline.txt", each.table),
                    Filter(std::string("xlt_plain_lines ") + each.table, {plain, each.table}, each.input,
                           "o-plain.txt", true),
                    DdBlocks(each.input, "o-dd.txt")};
    job.targets = {{Target::kAtMost, 1, 1.0}};
    job.scales = false;
    jobs.push_back(job);
  }
  if (!options.only.empty()) {
    std::vector<Job> chosen;
    for (Job& job : jobs) {
      // The chosen jobs keep the order in which they were built, whatever the order in --only.
      if (options.only.count(job.name)) chosen.push_back(job);
    }
    // A name that matches no job leaves fewer jobs than names: one-byte and a misspelt one give 1
    // against 2. This relies on job names being unique.
    if (chosen.size() != options.only.size()) Fail("unknown job in --only");
    jobs = chosen;
  }
  return jobs;
}

}  // namespace bench
