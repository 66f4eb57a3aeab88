// Text helpers on code page 850 bytes, acting as the engine's default code page does.
#pragma once
#include <string>
#include <string_view>

namespace xb {

// The longest text the runtime makes (longer results are a string overflow); no file holds a
// sound value beyond it.
inline constexpr long long kMaxTextLength = 64LL * 1024 * 1024;

// ASCII letters only: the engine's default code page leaves 0x80..0xFF alone.
inline char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
std::string upper(std::string_view s);
std::string lower(std::string_view s);
void upperInPlace(std::string& s);

// The engine's white space, which LTRIM, ALLTRIM and VAL skip at the start of a text (TRIM
// and the end of ALLTRIM take blanks only).
inline bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view rtrimView(std::string_view s);   // trailing blanks
std::string_view ltrimView(std::string_view s);   // leading blanks, tabs, CR and LF (ALLTRIM/LTRIM)
std::string_view alltrimView(std::string_view s);
inline std::string rtrim(std::string_view s) { return std::string(rtrimView(s)); }
inline std::string ltrim(std::string_view s) { return std::string(ltrimView(s)); }
inline std::string alltrim(std::string_view s) { return std::string(alltrimView(s)); }

// Byte comparison as unsigned values: <0, 0, >0.
int compareBytes(std::string_view a, std::string_view b);
// The `=` comparison: EXACT off -> right empty or left begins with right; EXACT on ->
// equal after trailing blanks of both are ignored.
bool textEquals(std::string_view a, std::string_view b, bool exact);
// Ordering for < <= > >=: EXACT off compares over the right operand's length when the left
// is longer; EXACT on ignores trailing blanks. Returns <0, 0, >0.
int textCompare(std::string_view a, std::string_view b, bool exact);

// SUBSTR(S, START[, COUNT]): START counted from 1 (0 counts as 1, a negative START from the
// right end); without COUNT to the end, a COUNT below 1 gives nothing. A view into S.
std::string_view substrView(std::string_view s, long long start);
std::string_view substrView(std::string_view s, long long start, long long count);
// A $ B: A occurs within B (an empty A occurs nowhere).
bool occursIn(std::string_view a, std::string_view b);
// EMPTY() of a text: nothing but blanks, tabs, CR and LF.
bool emptyText(std::string_view s);

// UTF-8 (C++ source literal) to CP850 bytes, through iconv. Characters CP850 lacks become '?'.
std::string cp850(std::string_view utf8);
// CP850 bytes to UTF-8 (terminal output, messages shown to a person).
std::string utf8FromCp850(std::string_view cp);

}  // namespace xb
