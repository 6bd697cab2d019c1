/*
 * Sorts the parameters by their leading slash in two separate passes, one for the switch and one
 * for the table name, so their order is free. The name pass skips slashed parameters without
 * judging them; refusing a wrong one rests on the switch pass. Both redirection tests go through
 * one helper that asks the platform about the handle.
 */
#include "trpipe/command_line.h"

#include <string_view>

#include "common/prompts.h"
#include "platform/ascii_case.h"
#include "platform/console.h"
#include "platform/run.h"
#include "trpipe/usage.h"

namespace trpipe {
namespace {

constexpr std::string_view kValidSwitch = "/s";

bool IsSwitch(std::string_view parameter) { return parameter.starts_with('/'); }

// A handle that gives no device information ends the run; the message names the test.
bool Redirected(const common::Messages& console, int handle, std::string_view testName) {
  bool isConsole = false;
  if (!platform::HandleIsConsole(handle, &isConsole)) {
    common::WriteLine(console, "Error in executing ", testName, ", The carry flag was set");
    // EndRun does not come back, so the false default of isConsole is never returned as
    // "redirected".
    platform::EndRun();
  }
  return !isConsole;
}

}  // namespace

bool ParsePipeSwitches(const common::Messages& console,
                       std::span<const platform::String255> parameters) {
  bool showTranslation = false;
  for (const platform::String255& parameter : parameters) {
    const std::string lower = platform::LowerCase(parameter);
    if (!IsSwitch(lower)) continue;
    // The whole parameter must match: "/S" becomes "/s" and passes, while "/sx" or a lone "/" is
    // refused.
    if (lower != kValidSwitch) {
      common::WriteLine(console, "Invalid switch ", parameter);
      common::EndLine(console);
      ShowPipeUsage(console);
      common::Beep(console);
      platform::EndRun();
    }
    showTranslation = true;
  }
  return showTranslation;
}

platform::String255 FindTableParameter(std::span<const platform::String255> parameters) {
  for (const platform::String255& parameter : parameters) {
    if (!IsSwitch(parameter)) return parameter;
  }
  return {};
}

bool StandardInputRedirected(const common::Messages& console) {
  return Redirected(console, platform::kStandardInput, "PIPEDIFN");
}

bool StandardOutputRedirected(const common::Messages& console) {
  return Redirected(console, platform::kStandardOutput, "PIPEDOFN");
}

}  // namespace trpipe
