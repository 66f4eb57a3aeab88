/*
 * Text primitives on CP850 bytes: ASCII-only case mapping, blank trimming, and the engine's
 * EXACT-dependent equality and ordering. SUBSTR is computed as a view into the input, and UTF-8
 * and CP850 are converted through iconv. Each conversion direction keeps one iconv descriptor per
 * thread and resets it before each use.
 */
#include "xbase/core/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace xb {

std::string upper(std::string_view s) {
  std::string r(s);
  upperInPlace(r);
  return r;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = lowerChar(c);
  return r;
}

void upperInPlace(std::string& s) {
  for (char& c : s) c = upperChar(c);
}

std::string_view rtrimView(std::string_view s) {
  // Only spaces are stripped here, while ltrimView also skips tabs, CR and LF.
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

std::string_view ltrimView(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isWhite(s[i])) ++i;
  return s.substr(i);
}

std::string_view alltrimView(std::string_view s) { return rtrimView(ltrimView(s)); }

int compareBytes(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  // memcmp is skipped when either view is empty, because its data pointer may be null.
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool textEquals(std::string_view a, std::string_view b, bool exact) {
  if (exact) {
    a = rtrimView(a);
    b = rtrimView(b);
    return a == b;
  }
  // With EXACT off, "abc" = "" is true and "ab" = "abc" is false: the left side must be at least
  // as long as the right.
  if (b.empty()) return true;
  if (a.size() < b.size()) return false;
  return std::memcmp(a.data(), b.data(), b.size()) == 0;
}

std::string_view substrView(std::string_view s, long long start) {
  return substrView(s, start, static_cast<long long>(s.size()));
}

std::string_view substrView(std::string_view s, long long start, long long count) {
  const long long len = static_cast<long long>(s.size());
  // START is turned into a 0-based index. For "hello", start -2 becomes 3 and start 2 becomes 1,
  // while 0 stays 0, so 0 reads the same as 1.
  if (start < 0) start = std::max(len + start, 0LL);
  else if (start > 0) --start;
  // COUNT is clipped to what remains: SUBSTR("hello", 4, 10) gives start 3, n = min(2, 10) = 2, so
  // "lo". A start past the end gives an empty view.
  const long long n = std::min(len - start, count);
  if (start >= len || n <= 0) return {};
  return s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(n));
}

bool occursIn(std::string_view a, std::string_view b) {
  return !a.empty() && b.find(a) != std::string_view::npos;
}

bool emptyText(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

int textCompare(std::string_view a, std::string_view b, bool exact) {
  if (exact) {
    a = rtrimView(a);
    b = rtrimView(b);
    return compareBytes(a, b);
  }
  // With EXACT off, "abcd" against "ab" compares "ab" with "ab" and gives 0, while "ab" against
  // "abcd" stays below zero.
  if (a.size() > b.size()) a = a.substr(0, b.size());
  return compareBytes(a, b);
}

namespace {
// One open conversion per direction and thread, reset before each use.
struct Converter {
  iconv_t cd;
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
};

std::string convert(std::string_view in, Converter& conv) {
  iconv_t cd = conv.cd;
  // If iconv_open failed, the input is returned unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  // Resetting clears any shift state a previous conversion on this thread left behind.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  // Four bytes per input byte covers the longest UTF-8 form of any single CP850 byte.
  out.resize(in.size() * 4 + 8);
  char* ip = const_cast<char*>(in.data());
  size_t il = in.size();
  char* op = out.data();
  size_t ol = out.size();
  while (il > 0) {
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    if (r == static_cast<size_t>(-1)) {
      if (errno == EILSEQ || errno == EINVAL) {
        // A character the code page lacks (or a broken sequence): one '?' for it.
        if (ol == 0) break;
        *op++ = '?';
        --ol;
        // The failing byte is consumed along with the '?', and the loop below drops that
        // character's UTF-8 continuation bytes.
        ++ip;
        --il;
        // Skip UTF-8 continuation bytes of the same character.
        while (il > 0 && (static_cast<unsigned char>(*ip) & 0xC0) == 0x80) {
          ++ip;
          --il;
        }
      } else {
        // Any other error ends the loop, keeping what was converted so far.
        break;
      }
    }
  }
  // ol is the unused tail of the buffer, which is cut away here.
  out.resize(out.size() - ol);
  return out;
}
}  // namespace

std::string cp850(std::string_view utf8) {
  bool ascii = std::all_of(utf8.begin(), utf8.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Bytes below 0x80 are the same in both encodings, so pure ASCII skips iconv.
  if (ascii) return std::string(utf8);
  thread_local Converter conv("CP850", "UTF-8");
  return convert(utf8, conv);
}

std::string utf8FromCp850(std::string_view cp) {
  bool ascii = std::all_of(cp.begin(), cp.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return std::string(cp);
  thread_local Converter conv("UTF-8", "CP850");
  return convert(cp, conv);
}

}  // namespace xb
