/*
 * Decides whether script lines need converting and converts them: utf8Locale checks the
 * environment's character type, and scriptLine re-encodes a line to code page 850 only when its
 * non-ASCII bytes form valid UTF-8.
 */
#include "tools/xbeval/script_text.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "xbase/core/text.h"

namespace xbeval {
namespace {

bool validUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence length, 1 to 4; each following byte must be a
    // continuation byte.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

bool utf8Locale() {
  // Only the character type is taken from the environment: numbers stay "C".
  const char* set = std::setlocale(LC_CTYPE, "");
  if (!set) return false;
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

std::string scriptLine(std::string_view line) {
  bool ascii = true;
  for (char c : line) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii || !validUtf8(line)) return std::string(line);
  return xb::cp850(line);
}

}  // namespace xbeval
