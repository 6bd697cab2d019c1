// The banner that opens every run, and the contact line.
#pragma once

#include <string_view>

#include "common/messages.h"
#include "platform/short_string.h"

namespace common {

/// Which affiliation line the banner carries.
enum class BannerKind {
  kFileFilter,  // trline and trbyte
  kPipeFilter,  // trpipe: an empty line first, and its own affiliation
};

/// Writes the title line (title, credit, ". ", maker, ", (Ver. " version ") " date) and
/// the affiliation line.
void WriteBanner(const Messages& messages, std::string_view title, std::string_view version,
                 std::string_view date, BannerKind kind);

/// The maker's name, at most 10 characters.
platform::String255 MakerName();

/// "InterNet email address: " and the maker's address.
platform::String255 ContactLine();

}  // namespace common
