// Fitting a table to the programs that will read it: trline's order, and the limits of
// each program.
#pragma once

#include <vector>

#include "table/translation_table.h"
#include "xltgen/options.h"
#include "xltgen/translation.h"

namespace xltgen {

/// Arranges the table for trline when it is among the programs, then checks it against
/// the limits of every program; throws a Failure that names the first broken limit.
void FitForPrograms(Table* table, const std::vector<Program>& programs);

}  // namespace xltgen
