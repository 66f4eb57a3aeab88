#include "xbase/term/backend.h"

#include <iconv.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/term/keys.h"

namespace xb::term {

namespace {

// Glyphs the PC console shows for the control bytes (arrows, card suits, ...); screens use
// some of them (0x10/0x11 pointers, 0x18..0x1F arrows).
constexpr char32_t ControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// The upper half comes from iconv's table of CODEPAGE, read once.
std::array<char32_t, 256> buildTable(const char* codepage) {
  std::array<char32_t, 256> t{};
  for (int i = 0; i < 32; ++i) t[i] = ControlGlyphs[i];
  for (int i = 32; i < 127; ++i) t[i] = static_cast<char32_t>(i);
  t[127] = 0x2302;  // house
  iconv_t cd = iconv_open("UTF-32LE", codepage);
  for (int i = 128; i < 256; ++i) {
    t[i] = '?';
    if (cd == reinterpret_cast<iconv_t>(-1)) continue;
    char in = static_cast<char>(i);
    unsigned char out[8];
    char* ip = &in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = sizeof out;
    if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && ol == 4)
      t[i] = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return t;
}

}  // namespace

char32_t cp850ToUnicode(uint8_t b) {
  static const std::array<char32_t, 256> table = buildTable("CP850");
  return table[b];
}

char32_t cp437ToUnicode(uint8_t b) {
  static const std::array<char32_t, 256> table = buildTable("CP437");
  return table[b];
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// ---- headless

std::optional<int> HeadlessBackend::readEvent(int timeoutMs) {
  // A poll (timeout 0) finds nothing typed: scripted keys arrive only while the program
  // waits, as a person types at a waiting program.
  if (timeoutMs == 0) return std::nullopt;
  if (scriptPos < script.size()) {
    guardRun_ = 0;
    int k = script[scriptPos++];
    if (scriptPos == script.size()) {
      script.clear();
      scriptPos = 0;
    }
    return k;
  }
  if (timeoutMs > 0) return std::nullopt;
  if (onIdle) {
    if (auto k = onIdle()) {
      guardRun_ = 0;
      return k;
    }
  }
  ++guardEscs;
  if (++guardRun_ > 10000)
    throw noKeyToCome("Waiting for a key that the test never types");
  return key::Esc;
}

bool HeadlessBackend::setMode(int rows, int cols) {
  return rows > 0 && cols > 0 && rows <= maxRows && cols <= maxCols;
}

void HeadlessBackend::typeText(std::string_view cp850) {
  for (unsigned char c : cp850) script.push_back(c);
}

// ---- stream

// Console lines end in LF, as this system's console and pipes expect; CR LF stays in the
// files the tables' commands write (text copies, reports), which keep their own line ends.
// A CR LF written as console text is given as LF too.
void StreamBackend::consoleText(std::string_view s) {
  std::string lines;
  lines.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) lines += s[i];
  std::string u = utf8FromCp850(lines);
  errno = 0;
  const bool whole = std::fwrite(u.data(), 1, u.size(), out_) == u.size();
  written(std::fflush(out_) == 0 && whole);
  if (!s.empty()) midLine_ = s.back() != '\n';
}

void StreamBackend::shutdown() {
  errno = 0;
  const bool whole = !midLine_ || std::fputc('\n', out_) != EOF;
  midLine_ = false;
  written(std::fflush(out_) == 0 && whole);
}

// The first failure is kept for the program's end; later lines are still tried.
void StreamBackend::written(bool whole) {
  if (whole || error_ != 0) return;
  error_ = errno != 0 ? errno : EIO;
  std::clearerr(out_);
}

std::optional<int> StreamBackend::readEvent(int timeoutMs) {
  // Nobody can type: a bounded wait just times out at once, and a wait without limit gets
  // Esc so that the program takes its way out instead of hanging a scheduled run. A loop
  // that ignores Esc would spin for ever; it is stopped with an error instead.
  if (timeoutMs >= 0) return std::nullopt;
  if (++escs_ > MaxEscs)
    throw noKeyToCome("No keyboard: a key is awaited that cannot come");
  return key::Esc;
}

std::unique_ptr<Backend> selectBackend() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (auto tty = makeTtyBackend()) return tty;
  }
  return std::make_unique<StreamBackend>();
}

}  // namespace xb::term
