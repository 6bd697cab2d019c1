// A run of xlt: the translations of the command line prepared once, then each input
// read in turn into standard output, the one output file, or back into itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xlt/options.h"
#include "xlt/stages.h"

namespace xlt {

/// The translations of the command line in their order, and what their tables warn of.
struct Translations {
  std::vector<std::unique_ptr<Stage>> stages;
  std::vector<std::string> warnings;
};

/// Prepares every translation of the options: throws TableError or ConversionRefused.
Translations PrepareTranslations(const Options& options);

/// Translates every input as the options say and returns the exit status: 0 when every
/// one was done, 1 when any failed (the others still done). Each failure is one line on
/// standard error.
int TranslateFiles(const Options& options, const Translations& translations);

}  // namespace xlt
