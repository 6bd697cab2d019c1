/*
 * Reads the parameter list in two independent passes: one binds the names and skips whatever
 * starts with a slash, the other checks the slash parameters and skips the names.
 */
#include "filter/command_line.h"

#include "platform/ascii_case.h"
#include "platform/host_names.h"
#include "platform/run.h"

namespace filter {

NamedFile NamedFile::Bind(std::string_view typed) {
  // The messages show the first 255 characters; the binding refuses a longer name.
  return {platform::String255(typed), platform::BindName(typed)};
}

FilterNames SplitParameters(std::span<char* const> params) {
  FilterNames names;
  NamedFile* slots[] = {&names.source, &names.destination, &names.table};
  int taken = 0;
  for (const char* param : params) {
    if (param[0] == '/') continue;
    // Further names are ignored without a message: a /f b c d fills the slots with a, b and c.
    if (taken == 3) break;
    *slots[taken++] = NamedFile::Bind(param);
  }
  return names;
}

FilterSwitches ParseSwitches(const common::Messages& messages, std::span<char* const> params,
                             void (*showUsage)(const common::Messages&)) {
  FilterSwitches switches;
  for (const char* param : params) {
    const std::string lower = platform::LowerCase(param);
    if (lower.empty() || lower[0] != '/') continue;
    const SwitchDefinition* known = nullptr;
    for (const SwitchDefinition& definition : kFilterSwitches) {
      // Exactly one letter may follow the slash, so /F sets force, while /fk or a lone / is
      // invalid.
      if (lower.size() == 2 && lower[1] == definition.letter) known = &definition;
    }
    if (known) {
      switches.*known->setting = true;
      continue;
    }
    // With the check off, a failed write cannot stop the run before the usage is shown.
    const common::Messages unchecked = messages.Unchecked();
    common::EndLine(unchecked);
    common::WriteLine(unchecked, "Invalid parameter ", param);
    common::EndLine(unchecked);
    showUsage(unchecked);
    platform::EndRun();
  }
  return switches;
}

}  // namespace filter
