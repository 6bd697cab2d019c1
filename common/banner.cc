#include "common/banner.h"

namespace common {
namespace {

// The credit text, kept as single characters and written one at a time, so that it is
// never one string constant in the program.
constexpr char kCredit[] = {' ', '(', 'M', 'I', 'T', ' ', 'l', 'i', 'c', 'e', 'n', 'c', 'e', ')'};

// The maker's name, character by character.
constexpr char kMaker[] = {'X', 'L', 'T', ' ', 'T', 'o', 'o', 'l', 's'};

constexpr std::string_view kFileFilterAffiliation =
    "The XLT translation tools: text and binary file filters";
constexpr std::string_view kPipeFilterAffiliation =
    "The XLT translation tools: the stream filter for pipes";
constexpr std::string_view kContactLine = "InterNet email address: xlt@example.org";

}  // namespace

platform::String255 MakerName() {
  platform::ShortString<10> name;
  for (char c : kMaker) name.Append(c);
  return platform::String255(name);
}

platform::String255 ContactLine() { return platform::String255(kContactLine); }

void WriteBanner(const Messages& messages, std::string_view title, std::string_view version,
                 std::string_view date, BannerKind kind) {
  if (kind == BannerKind::kPipeFilter) EndLine(messages);
  Write(messages, title);
  for (char c : kCredit) Write(messages, c);
  Write(messages, ". ", MakerName());
  platform::String255 versionPiece(", (Ver. ");
  versionPiece.Append(version);
  versionPiece.Append(") ");
  Write(messages, versionPiece);
  WriteLine(messages, date);
  WriteLine(messages, kind == BannerKind::kPipeFilter ? kPipeFilterAffiliation
                                                      : kFileFilterAffiliation);
}

}  // namespace common
