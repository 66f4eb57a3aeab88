// The text of a script read from standard input, as the locale has it.
#pragma once
#include <string>
#include <string_view>

namespace xbeval {

// True when the environment's character type is UTF-8 (LC_ALL, LC_CTYPE, LANG).
bool utf8Locale();
// LINE of a script in code page 850: a line that is valid UTF-8 is converted (characters
// that code page lacks become '?'); any other line is taken as code page 850 already.
std::string scriptLine(std::string_view line);

}  // namespace xbeval
