// Entry of the export program and the module's small routines.
#pragma once
#include <optional>
#include <span>
#include <string>

#include "tolvo/base/form.h"

namespace pel2tro2 {

// One export run. The four command-line arguments: client variant, start and end date as
// yyyymmdd, and a fourth of any value that exports yesterday. Returns 0, or 1 when the
// purchase book's spreadsheet was due and not made (the other files are written all the same).
int MAIN(std::optional<std::string> QUE_ES, std::optional<std::string> FE1,
         std::optional<std::string> FE2, std::optional<std::string> PARAM4);

// The program's entry forms (the date form), for the tests that walk every form.
std::span<const tolvo::FormEntry> forms();

// Drops one pending key from the keyboard buffer without waiting.
void INKEYX();

}  // namespace pel2tro2
