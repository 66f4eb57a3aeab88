// Memory files (.mem): SAVE TO and RESTORE FROM, byte for byte as the engine writes and
// reads them, so the suite's programs and ours share files such as diaria.mem.
//
// A file is a run of entries (a 32-byte header with the name, the type letter with its
// high bit set and the value's length, then the value) closed by one 0x1A byte. Text,
// numbers (with their width and decimals), dates, date-times and logicals are kept;
// variables of other types are not saved.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/core/value.h"

namespace xb {

// One variable of a memory file: its name (upper case, at most 10 characters) and value.
using MemEntry = std::pair<std::string, Value>;

// The entries of memory file bytes BYTES, in file order. A damaged or truncated file
// (an entry cut short, a header that is not one, no closing 0x1A) is refused as a whole:
// xb::Error BASE/2005 "Corrupted memory file" naming FILENAME.
std::vector<MemEntry> parseMemFile(std::string_view bytes, const std::string& fileName);
// The bytes of a memory file holding ENTRIES, in the order given.
std::string formatMemFile(const std::vector<MemEntry>& entries);

// SAVE TO NAME: every public and private variable visible now, of a kind the file keeps,
// in descending order of their names as the engine writes them. NAME takes ".mem" when it
// has no extension and is found as every file name is (SET DEFAULT, "\PLG\", any case).
// A file that cannot be written: xb::Error BASE/2006 "Create error" naming it.
void saveMemvars(std::string_view name);

// RESTORE FROM NAME [ADDITIVE]: without ADDITIVE every public and private variable is
// released first; each entry then assigns the visible variable of its name or creates a
// private of the running routine. A missing file: BASE/2005 "Open error"; a damaged one:
// the error of parseMemFile. Either way no variable is touched.
void restoreMemvars(std::string_view name, bool additive);

// Restores only the entries named in NAMES (any case), as ADDITIVE does, and leaves every
// other variable alone. Returns the names restored (upper case); a name the file does not
// hold is not among them. Errors as restoreMemvars.
std::vector<std::string> restoreMemvarsNamed(std::string_view name, const std::vector<std::string>& names);

}  // namespace xb
