// What a console backend provides: showing the screen buffer, console text, reading input
// events (already decoded to the engine's key codes), tones and screen modes.
//
// Three backends exist:
//   tty       - a real terminal through ncursesw (CP850 shown as Unicode, box cells
//               through CP437; keys and xterm mouse decoded);
//   headless  - for tests: scripted keys, the buffer readable per cell (bytes and box
//               marks as written), tones recorded;
//   stream    - when stdout is not a terminal (a scheduled export): console lines (? / ??)
//               go to stdout as text (UTF-8, "\n" line ends), @ SAY stays in the screen
//               buffer, a timed wait for a key returns 0 at once and a wait without limit
//               returns Esc (27) at once, so an unattended run ends instead of hanging (after
//               10000 such Escs the wait throws: a loop that ignores Esc).
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/term/screen.h"

namespace xb::term {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::string_view kind() const = 0;  // "tty", "headless", "stream"
  // Text describing the terminal (the font routines act only when it contains "GUI").
  virtual std::string description() const { return std::string(kind()); }

  // Show the buffer (cells, cursor position and shape). Called after each change unless
  // the console is inside dispBegin()/dispEnd().
  virtual void present(const Screen&) {}
  // Bytes written to the console by ? / ?? (CP850, newline = "\n"); after the buffer got them.
  virtual void consoleText(std::string_view) {}
  // May the screen take ROWS x COLS? (the console resizes its buffer when true)
  virtual bool setMode(int rows, int cols) { (void)rows; (void)cols; return true; }

  // Next input event. TIMEOUTMS < 0 waits without limit, 0 only polls. Returns nothing when
  // the time ran out. Mouse events also report their position through mouseRow/mouseCol.
  virtual std::optional<int> readEvent(int timeoutMs) = 0;
  virtual int mouseRow() const { return 0; }
  virtual int mouseCol() const { return 0; }

  // TONE(freq, duration): duration in clock ticks (1/18.2 s).
  virtual void tone(double freq, double ticks) = 0;
  // The program is ending (or prints its error report): give the terminal back.
  virtual void shutdown() {}
  // The errno of the first console text that did not reach its output (a full disk or a
  // closed reader behind a redirection), or 0.
  virtual int writeError() const { return 0; }
  // Another program uses the terminal for a while (RUN); resume() redraws everything.
  virtual void suspend() {}
  virtual void resume() {}
  // A line-mode reader (the dot prompt's line editor) takes the terminal: it is given back
  // with SCREEN drawn on it and the cursor at the screen's cursor; the next present() or
  // readEvent() takes it again and draws the whole screen.
  virtual void release(const Screen&) {}
};

// A recorded TONE call.
struct ToneCall {
  double freq;
  double ticks;
  bool operator==(const ToneCall&) const = default;
};

// Headless backend for tests. Keys are handed over one by one when the program reads input;
// with no scripted key left, a timed wait returns nothing at once (no real time passes) and
// a wait without limit asks the idle handler, else answers Esc (counted in guardEscs()).
// More than 10000 such Escs in a row throw, so a routine that ignores Esc cannot spin.
class HeadlessBackend : public Backend {
 public:
  std::string_view kind() const override { return "headless"; }
  std::string description() const override { return desc; }
  std::optional<int> readEvent(int timeoutMs) override;
  void tone(double freq, double ticks) override { tones.push_back({freq, ticks}); }
  void consoleText(std::string_view s) override { console += s; }
  bool setMode(int rows, int cols) override;
  int mouseRow() const override { return mouseR; }
  int mouseCol() const override { return mouseC; }

  // Keys to type, in order.
  void type(std::initializer_list<int> codes) { script.insert(script.end(), codes); }
  void type(const std::vector<int>& codes) { script.insert(script.end(), codes.begin(), codes.end()); }
  void typeText(std::string_view cp850);

  std::vector<int> script;     // keys not yet read (front first)
  size_t scriptPos = 0;
  // Called when a wait without limit finds the script empty; may return the next key.
  std::function<std::optional<int>()> onIdle;
  int guardEscs = 0;           // Escs supplied after the script ran out
  std::vector<ToneCall> tones; // every TONE
  std::string console;         // every byte of ? / ??
  std::string desc = "headless";
  int mouseR = 0, mouseC = 0;
  int maxRows = 300, maxCols = 300;

 private:
  int guardRun_ = 0;
};

// Stream backend: see the top of this file. OUT receives the console text converted to UTF-8.
class StreamBackend : public Backend {
 public:
  explicit StreamBackend(std::FILE* out = stdout) : out_(out) {}
  std::string_view kind() const override { return "stream"; }
  void consoleText(std::string_view s) override;
  std::optional<int> readEvent(int timeoutMs) override;
  void tone(double, double) override {}
  void shutdown() override;  // ends the last console line
  int writeError() const override { return error_; }

  static constexpr int MaxEscs = 10000;  // waits without limit answered before giving up

 private:
  std::FILE* out_;
  bool midLine_ = false;
  int escs_ = 0;
  int error_ = 0;
  void written(bool whole);
};

// Real terminal (ncursesw). Defined in tty.cpp; only one may exist at a time.
std::unique_ptr<Backend> makeTtyBackend();

// tty when stdin and stdout are terminals, else stream.
std::unique_ptr<Backend> selectBackend();

// Code page 850 byte -> Unicode code point (box characters, accented letters, ...).
char32_t cp850ToUnicode(uint8_t b);
// Code page 437 byte -> Unicode code point: how the engine shows the cells of its box
// routines (0xD5 0xCD 0xB8 are a frame's top, not the letters they are in 850).
char32_t cp437ToUnicode(uint8_t b);
// The glyph of a screen cell: box cells through 437, everything else through 850.
inline char32_t cellGlyph(const Cell& c) { return c.box ? cp437ToUnicode(c.ch) : cp850ToUnicode(c.ch); }
// CP (a code point of the two code pages, below U+10000) appended to OUT as UTF-8.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace xb::term
