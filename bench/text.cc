#include "bench/text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "bench/options.h"

namespace bench {
namespace {

// Text written a megabyte at a time.
class TextFile {
 public:
  explicit TextFile(const std::string& path) : path_(path), f_(std::fopen(path.c_str(), "wb")) {
    if (!f_) Fail("cannot create " + path);
  }
  ~TextFile() {
    if (std::fwrite(chunk_.data(), 1, chunk_.size(), f_) != chunk_.size() || std::fclose(f_) != 0) {
      Fail("cannot write " + path_);
    }
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  void Add(const std::string& line) {
    chunk_ += line;
    written_ += line.size();
    if (chunk_.size() >= (1 << 20)) {
      if (std::fwrite(chunk_.data(), 1, chunk_.size(), f_) != chunk_.size()) Fail("cannot write " + path_);
      chunk_.clear();
    }
  }
  uint64_t written() const { return written_; }

 private:
  std::string path_;
  FILE* f_;
  std::string chunk_;
  uint64_t written_ = 0;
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
      {U'¡', 0xAD}, {U'«', 0xAE}, {U'»', 0xAF}, {U'─', 0xC4}, {U'α', 0xE0},
      {U'ß', 0xE1}, {U'π', 0xE3}, {U'Σ', 0xE4}, {U'µ', 0xE6}, {U'∞', 0xEC}, {U'±', 0xF1},
      {U'≥', 0xF2}, {U'≤', 0xF3}, {U'÷', 0xF6}, {U'≈', 0xF7}, {U'°', 0xF8}, {U'·', 0xFA},
      {U'√', 0xFB}, {U'²', 0xFD}, {U'│', 0xB3}, {U'┤', 0xB4}, {U'┐', 0xBF}, {U'└', 0xC0},
      {U'┴', 0xC1}, {U'┬', 0xC2}, {U'├', 0xC3}, {U'┼', 0xC5}, {U'┘', 0xD9}, {U'┌', 0xDA},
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

}  // namespace

// The second word of every line never follows a sentence end, so that the 512-word job
// touches every line.
void GenerateText(const std::string& path, uint64_t bytes, uint64_t seed, bool crlf, const Translations* phrases) {
  const Vocabulary& vocabulary = TheVocabulary();
  Random random(seed);
  TextFile file(path);
  const std::string eol = crlf ? "\r\n" : "\n";
  bool sentenceStart = true;
  std::string line;
  while (file.written() < bytes) {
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
      } else if (phrases && k > 1 && random.Unit() < 1.0 / 30) {
        token = (*phrases)[random.Below(phrases->size())].first;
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
    file.Add(line);
  }
}


Translations Words512() {
  // Each word to a form with capitals: the first letter, the whole word, or the first
  // letter and a mark, in turn. From-strings are lower-case letters only and every
  // to-string holds a capital, so a line that any translation matched differs from the
  // source.
  const Vocabulary& vocabulary = TheVocabulary();
  Translations table;
  for (size_t i = 0; i < vocabulary.tableWords.size(); ++i) {
    const std::string& from = vocabulary.words[vocabulary.tableWords[i]];
    std::string to = from;
    to[0] = static_cast<char>(to[0] - 32);
    if (i % 3 == 1) {
      for (char& c : to) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    } else if (i % 3 == 2) {
      to += '\'';
    }
    table.emplace_back(from, to);
  }
  return table;
}

Translations Phrases512() {
  const Vocabulary& vocabulary = TheVocabulary();
  Translations table = Words512();
  // The words of a phrase: lower-case ones of the text whose own translations come
  // later, or none.
  std::vector<std::string> lower;
  for (const std::string& word : vocabulary.words) {
    if (word.size() >= 2 && IsLowerAscii(word)) lower.push_back(word);
  }
  Random random(0x9A5E5512);
  for (size_t i = 9; i < table.size(); i += 10) {
    const size_t words = i % 20 == 9 ? 2 : 3;
    std::string from, to;
    for (int attempt = 0; from.empty() || attempt < 1000; ++attempt) {
      std::string phrase, capitals;
      for (size_t w = 0; w < words; ++w) {
        const std::string& word = lower[i + 1 + random.Below(lower.size() - i - 1)];
        if (w > 0) {
          phrase += ' ';
          capitals += ' ';
        }
        phrase += word;
        capitals += static_cast<char>(word[0] - 32) + word.substr(1);
      }
      // Only a phrase that the translations before it leave alone ever occurs at its turn;
      // a table holds strings of up to 25 characters.
      if (phrase.size() > 25) continue;
      bool untouched = true;
      for (size_t j = 0; j < i && untouched; ++j) untouched = phrase.find(table[j].first) == std::string::npos;
      if (untouched || attempt >= 999) {
        from = phrase;
        to = capitals;
        if (untouched) break;
      }
    }
    table[i] = {from, to};
  }
  return table;
}

void GenerateLetterText(const std::string& path, uint64_t bytes, uint64_t seed, int words, int letters,
                        const std::string& alphabet) {
  Random random(seed);
  TextFile file(path);
  while (file.written() < bytes) {
    std::string line;
    for (int w = 0; w < words; ++w) {
      if (w > 0) line += ' ';
      for (int i = 0; i < letters; ++i) line += alphabet[alphabet.size() == 1 ? 0 : random.Below(alphabet.size())];
    }
    file.Add(line + "\r\n");
  }
}

namespace {

// Box drawing of code page 437: a rule (top, middle or bottom) of line characters with
// its corners and joints, or a row of a table between bars.
std::string BoxLine(Random& random, const std::string& row) {
  static const char* const kRules[][3] = {{"┌", "┬", "┐"}, {"├", "┼", "┤"}, {"└", "┴", "┘"}};
  if (!row.empty()) return ToCp437("│ ") + row + ToCp437(" │");
  const auto& rule = kRules[random.Below(3)];
  std::string line = ToCp437(rule[0]);
  const int cells = 1 + static_cast<int>(random.Below(4));
  for (int cell = 0; cell < cells; ++cell) {
    if (cell > 0) line += ToCp437(rule[1]);
    line += std::string(3 + random.Below(20), '\xC4');
  }
  return line + ToCp437(rule[2]);
}

size_t HighBytes(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; }));
}

}  // namespace

void GenerateDenseCodePage(const std::string& path, uint64_t bytes, uint64_t seed, double percent) {
  const Vocabulary& vocabulary = TheVocabulary();
  Random random(seed);
  TextFile file(path);
  const double share = percent / 100;
  uint64_t high = 0;
  // Each word, and each line of box drawing, comes where the text so far falls short of
  // the share: the share holds from the first megabyte on, whatever it is.
  auto behind = [&](uint64_t more) { return static_cast<double>(high) < share * static_cast<double>(file.written() + more); };
  while (file.written() < bytes) {
    const size_t target = 18 + random.Below(100);
    std::string text;
    while (text.size() < target) {
      std::string word = behind(text.size()) && random.Unit() < 0.8
                             ? ToCp437(kAccentedWords[random.Below(std::size(kAccentedWords))])
                             : vocabulary.words[random.Below(200)];
      if (!text.empty() && text.size() + 1 + word.size() > target + 8) break;
      if (!text.empty()) text += ' ';
      text += word;
    }
    std::string line = text;
    // Box drawing where the accents alone fall behind: a rule, or the text as a row.
    if (behind(line.size() + 2) && random.Unit() < 0.5) line = BoxLine(random, random.Below(2) ? text.substr(0, 60) : "");
    line += "\r\n";
    high += HighBytes(line);
    file.Add(line);
  }
}

namespace {

constexpr char kPieceLetters[] = "aeinrs";

std::string Piece(Random& random, size_t size, double capitals) {
  std::string piece;
  for (size_t i = 0; i < size; ++i) {
    char c = kPieceLetters[random.Below(6)];
    if (random.Unit() < capitals) c = static_cast<char>(c - 32);
    piece += c;
  }
  return piece;
}

}  // namespace

void GeneratePieceText(const std::string& path, uint64_t bytes, uint64_t seed) {
  Random random(seed);
  TextFile file(path);
  while (file.written() < bytes) {
    const size_t size = 18 + random.Below(101);
    std::string line;
    for (size_t i = 0; i < size; ++i) line += random.Unit() < 0.1 ? ' ' : kPieceLetters[random.Below(6)];
    file.Add(line + "\r\n");
  }
}

Translations Pieces512() {
  Random random(0x9ECE5512);
  Translations table;
  for (int i = 0; i < 512; ++i) {
    const size_t size = random.Unit() < 0.6 ? 2 : 3;
    const size_t toSize = std::max<size_t>(1, size - 1 + random.Below(3));
    table.emplace_back(Piece(random, size, 0), Piece(random, toSize, 0.75));
  }
  return table;
}

}  // namespace bench
