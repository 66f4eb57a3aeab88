// The real terminal through ncursesw. The screen buffer's CP850 cells are drawn as Unicode
// (the cells of frames and box strings through CP437, as the engine shows them) with the
// 16 PC colours; keys, function keys, Alt+letter and the xterm mouse come back as
// the engine's key codes.
#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

#include "xbase/core/stop.h"
#include "xbase/term/backend.h"
#include "xbase/term/escape.h"
#include "xbase/term/keys.h"

namespace xb::term {
namespace {

bool ttyInUse = false;
std::terminate_handler previousTerminate = nullptr;

// A program dying on an uncaught exception must not leave the terminal in raw mode.
[[noreturn]] void restoreTerminalAndTerminate() {
  if (ttyInUse) endwin();
  if (previousTerminate) previousTerminate();
  std::abort();
}

// Nor must one ended by a signal it does not stop for at a safe point (SIGQUIT, or any of
// the others in a program that set no handler of its own).
void restoreTerminalOnSignal(int sig) {
  if (ttyInUse) endwin();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Longest stretch a wait without limit sleeps before looking for a requested stop.
constexpr int kStopPollMs = 100;
constexpr int kCtrlC = 3;

// Ctrl+C stops a program at a terminal at any moment, not only while a screen waits for a
// key: the terminal stays raw with its interrupt character alone switched on, so the line
// sends SIGINT, which stops a run at its next safe point (the next record), as the key does
// at a key read. Its quit and suspend characters stay off (Ctrl+\ and Ctrl+Z reach the
// screens as keys), and the typed-ahead keys are not flushed. Where SIGINT is ignored (a
// menu that traps it) Ctrl+C stays a byte, the stop key of the key reads only.
void interruptCharacterOn() {
  struct sigaction old{};
  if (sigaction(SIGINT, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  termios t{};
  if (tcgetattr(STDIN_FILENO, &t) != 0) return;
  t.c_lflag |= ISIG | NOFLSH;
  t.c_cc[VINTR] = kCtrlC;
  t.c_cc[VQUIT] = _POSIX_VDISABLE;
  t.c_cc[VSUSP] = _POSIX_VDISABLE;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) def_prog_mode();  // curses' mode from now on
}

// The terminal is gone (its window closed, the line hung up): its input reads as end of
// file or fails, where a terminal with nothing typed would make the read wait. Under nohup,
// or a menu that ignores SIGHUP, that is the only news of it the program gets.
bool terminalGone() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;  // nothing to read: the terminal is still there
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  int waiting = 0;
  return ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting == 0;
}

// A read that gave no key: a terminal that went away is a hang-up, a stop as SIGHUP's
// (the program ends, tables closed); a stop requested meanwhile is taken here too.
void noKeyRead() {
  if (terminalGone()) xb::requestStop(SIGHUP);
  xb::checkStop();
}

// PC colour number (B=1, G=2, R=4) -> curses colour (R=1, G=2, B=4).
constexpr short PcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

class TtyBackend : public Backend {
 public:
  TtyBackend() {
    ttyInUse = true;
    static const bool handlerSet = [] {
      previousTerminate = std::set_terminate(restoreTerminalAndTerminate);
      // A program that stops at safe points (xb::installStopHandlers) keeps its handlers.
      for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        auto old = std::signal(sig, restoreTerminalOnSignal);
        if (old != SIG_DFL) std::signal(sig, old);
      }
      return true;
    }();
    (void)handlerSet;
    // Only the character type follows the environment: number formatting must stay "C".
    if (!std::setlocale(LC_CTYPE, "") || !std::strstr(std::setlocale(LC_CTYPE, nullptr), "UTF"))
      std::setlocale(LC_CTYPE, "C.UTF-8");
    // newterm, not initscr: a terminal the system has no description for (TERM unset or
    // unknown) must not end the program; selectBackend then falls back to the stream.
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) {
      ttyInUse = false;
      throw NoTerminal{};
    }
    raw();  // Ctrl+S, Ctrl+Q, Ctrl+Z are keys of the screens (Left, ...)
    noecho();
    nonl();
    interruptCharacterOn();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    meta(stdscr, TRUE);
    if (has_colors()) {
      start_color();
      wide_ = COLORS >= 16 && COLOR_PAIRS > 256;
      for (int bg = 0; bg < (wide_ ? 16 : 8); ++bg)
        for (int fg = 0; fg < (wide_ ? 16 : 8); ++fg) {
          short cf = static_cast<short>(PcToCurses[fg & 7] + ((fg & 8) ? 8 : 0));
          short cb = static_cast<short>(PcToCurses[bg & 7] + ((bg & 8) ? 8 : 0));
          init_pair(static_cast<short>(pairOf(fg, bg)), cf, cb);
        }
    }
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    mouseinterval(0);
    loadModifiedKeys();
    for (int i = 0; i < 256; ++i) fromUnicode_[cp850ToUnicode(static_cast<uint8_t>(i))] = static_cast<uint8_t>(i);
    for (int i = 32; i < 127; ++i) fromUnicode_[static_cast<char32_t>(i)] = static_cast<uint8_t>(i);
  }

  ~TtyBackend() override {
    shutdown();
    ttyInUse = false;
  }

  std::string_view kind() const override { return "tty"; }
  std::string description() const override { return std::string("tty ") + termname(); }

  // The engine leaves its screen standing when a program ends, and whatever the program
  // writes last (the error report) appears at its cursor. The terminal's own screen comes
  // back on endwin(), so the program's screen is drawn onto it once more.
  void shutdown() override {
    if (ended_) return;
    ended_ = true;
    int rows = LINES, cols = COLS;
    if (!released_) endwin();
    if (last_) repaint(*last_, rows, cols);
  }

  // As at the end, but the next present() or readEvent() takes the terminal back.
  void release(const Screen& s) override {
    if (ended_) return;
    last_ = &s;
    const int rows = LINES, cols = COLS;
    if (!released_) {
      def_prog_mode();
      endwin();
      released_ = true;
    }
    repaint(s, rows, cols);
  }

  void suspend() override {
    if (ended_) return;
    def_prog_mode();
    endwin();
  }

  void resume() override {
    if (ended_) return;
    reset_prog_mode();
    shadow_.clear();  // the other program drew over everything
    shown_ = ~0ULL;
  }

  void present(const Screen& s) override {
    if (ended_) return;
    takeBack();
    last_ = &s;
    if (static_cast<int>(shadow_.size()) != s.rows() * s.cols()) {
      shadow_.assign(static_cast<size_t>(s.rows()) * s.cols(), Cell{0, 0xFF, false});
      shown_ = ~0ULL;
      clear();
    }
    if (s.version != shown_) {
      for (int r = 0; r < s.rows(); ++r)
        for (int c = 0; c < s.cols(); ++c) {
          const Cell& cell = s.at(r, c);
          Cell& old = shadow_[static_cast<size_t>(r) * s.cols() + c];
          if (cell == old) continue;
          old = cell;
          draw(r, c, cell);
        }
      shown_ = s.version;
    }
    int shape = s.cursorShape;
    if (s.inside(s.curRow, s.curCol)) {
      move(s.curRow, s.curCol);
    } else {
      shape = CursorNone;
    }
    curs_set(shape == CursorNone ? 0 : shape == CursorNormal ? 1 : 2);
    refresh();
  }

  bool setMode(int rows, int cols) override {
    // Ask an xterm-like terminal for the size; the buffer takes the mode either way and
    // what does not fit the window is not seen.
    std::printf("\033[8;%d;%dt", rows, cols);
    std::fflush(stdout);
    shadow_.clear();
    return true;
  }

  std::optional<int> readEvent(int timeoutMs) override {
    if (ended_) return std::nullopt;
    if (released_ && last_) present(*last_);
    // Input that is no key (a resize, an unknown sequence) does not end the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
      int wait = timeoutMs;
      if (timeoutMs > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return std::nullopt;
        wait = static_cast<int>(left);
      }
      xb::checkStop();
      if (tooSmall()) {
        waitForSize();
        continue;
      }
      // A wait without limit wakes now and then to see whether a stop was requested.
      timeout(timeoutMs < 0 ? kStopPollMs : wait);
      wint_t ch;
      int rc = get_wch(&ch);
      if (rc == ERR) {
        noKeyRead();
        if (timeoutMs < 0) continue;
        return std::nullopt;
      }
      // Ctrl+C handed over as a byte (where SIGINT is ignored) is the stop key here too, as
      // on any terminal of this system, not the PgDn of the engine's key map.
      if (rc != KEY_CODE_YES && ch == kCtrlC) {
        xb::requestStop(SIGINT);
        xb::checkStop();
      }
      auto k = rc == KEY_CODE_YES ? decodeKey(static_cast<int>(ch)) : decodeChar(ch);
      if (k) return k;
      if (timeoutMs == 0) return std::nullopt;
    }
  }

  int mouseRow() const override { return mrow_; }
  int mouseCol() const override { return mcol_; }

  struct NoTerminal {};

  void tone(double freq, double ticks) override {
    if (freq >= 37) beep();
    double secs = (ticks < 1 ? 1 : ticks) / 18.2;
    napms(static_cast<int>(secs * 1000));
  }

 private:
  // The screens are drawn for the console's mode (25x80 at least): on a smaller window the
  // editable columns and the messages would fall off it unseen.
  bool tooSmall() const {
    if (!last_) return false;
    return LINES < std::max(last_->rows(), 25) || COLS < std::max(last_->cols(), 80);
  }

  // Says how big the window must be and waits for it to grow; Esc or Ctrl+C leaves the
  // program (non-zero status, tables closed), as nothing can be done on a window this size.
  void waitForSize() {
    const int needRows = std::max(last_->rows(), 25), needCols = std::max(last_->cols(), 80);
    while (tooSmall()) {
      erase();
      const std::string msg[] = {
          "La ventana es demasiado chica: " + std::to_string(COLS) + "x" + std::to_string(LINES) + ".",
          "Este programa necesita " + std::to_string(needCols) + " columnas por " +
              std::to_string(needRows) + " filas.",
          "Agrande la ventana, o pulse Esc para salir."};
      for (int i = 0; i < 3; ++i) mvaddnstr(i, 0, msg[i].c_str(), COLS);
      refresh();
      timeout(kStopPollMs);
      wint_t ch;
      const int rc = get_wch(&ch);
      if (rc == ERR) noKeyRead();
      xb::checkStop();
      if (rc == KEY_CODE_YES && ch == KEY_RESIZE) continue;
      if (rc != ERR && rc != KEY_CODE_YES && (ch == 27 || ch == kCtrlC)) {
        // The program's screen does not fit: it is not painted back at the end either, so
        // the terminal is left with the leaving line alone.
        last_ = nullptr;
        throw xb::StopRequest{0, 1, "la ventana es demasiado chica (necesita " +
                                        std::to_string(needCols) + "x" + std::to_string(needRows) + ")"};
      }
    }
    shadow_.clear();
    shown_ = ~0ULL;
    clear();
    present(*last_);
  }

  // The buffer as plain ANSI text: colours, characters, then the cursor.
  static void repaint(const Screen& s, int termRows, int termCols) {
    static constexpr int PcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::string out;
    int shownRows = std::min(s.rows(), termRows), shownCols = std::min(s.cols(), termCols);
    int attr = -1;
    for (int r = 0; r < shownRows; ++r) {
      out += "\033[" + std::to_string(r + 1) + ";1H";
      for (int c = 0; c < shownCols; ++c) {
        const Cell& cell = s.at(r, c);
        if (cell.attr != attr) {
          attr = cell.attr;
          int fg = attr & 0x0F, bg = attr >> 4;
          out += "\033[0;" + std::to_string((fg & 8 ? 90 : 30) + PcToAnsi[fg & 7]) + ";" +
                 std::to_string((bg & 8 ? 100 : 40) + PcToAnsi[bg & 7]) + "m";
        }
        appendUtf8(out, cellGlyph(cell));
      }
    }
    out += "\033[0m";
    int row = std::clamp(s.curRow, 0, shownRows - 1), col = std::clamp(s.curCol, 0, shownCols - 1);
    out += "\033[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }

  int pairOf(int fg, int bg) const { return wide_ ? bg * 16 + fg + 1 : (bg & 7) * 8 + (fg & 7) + 1; }

  void draw(int r, int c, const Cell& cell) {
    wchar_t wc[2] = {static_cast<wchar_t>(cellGlyph(cell)), 0};
    int fg = cell.attr & 0x0F, bg = cell.attr >> 4;
    attr_t a = A_NORMAL;
    if (!wide_) {
      if (fg & 8) a |= A_BOLD;
      if (bg & 8) a |= A_BLINK;
    }
    cchar_t cc;
    setcchar(&cc, wc, a, has_colors() ? static_cast<short>(pairOf(fg, bg)) : 0, nullptr);
    mvadd_wch(r, c, &cc);
  }

  // Codes ncurses assigns to modified cursor keys (xterm's kUP5 and friends).
  void loadModifiedKeys() {
    struct Cap { const char* name; int code; };
    static constexpr Cap Caps[] = {
        {"kUP5", key::CtrlUp},    {"kDN5", key::CtrlDown},   {"kLFT5", key::CtrlLeft},
        {"kRIT5", key::CtrlRight}, {"kHOM5", key::CtrlHome}, {"kEND5", key::CtrlEnd},
        {"kPRV5", key::CtrlPgUp}, {"kNXT5", key::CtrlPgDn},  {"kDC5", key::CtrlDel},
        {"kIC5", key::CtrlIns},   {"kUP3", key::AltUp},      {"kDN3", key::AltDown},
        {"kLFT3", key::AltLeft},  {"kRIT3", key::AltRight},  {"kHOM3", key::AltHome},
        {"kEND3", key::AltEnd},   {"kPRV3", key::AltPgUp},   {"kNXT3", key::AltPgDn}};
    for (const auto& cap : Caps) {
      char* s = tigetstr(const_cast<char*>(cap.name));
      if (!s || s == reinterpret_cast<char*>(-1)) continue;
      int code = key_defined(s);
      if (code > 0) modified_[code] = cap.code;
    }
  }

  std::optional<int> decodeKey(int k) {
    switch (k) {
      case KEY_UP: return key::Up;
      case KEY_DOWN: return key::Down;
      case KEY_LEFT: return key::Left;
      case KEY_RIGHT: return key::Right;
      case KEY_HOME: return key::Home;
      case KEY_END: return key::End;
      case KEY_PPAGE: return key::PgUp;
      case KEY_NPAGE: return key::PgDn;
      case KEY_IC: return key::Ins;
      case KEY_DC: return key::Del;
      case KEY_BACKSPACE: return key::BS;
      case KEY_BTAB: return key::ShiftTab;
      case KEY_ENTER: return key::Enter;
      case KEY_MOUSE: return decodeMouse();
      case KEY_RESIZE:
        // The window changed size: draw the whole screen again.
        shadow_.clear();
        if (last_) present(*last_);
        return std::nullopt;
      default: break;
    }
    if (k >= KEY_F(1) && k <= KEY_F(60)) return functionKey(k - KEY_F(0));
    if (auto it = modified_.find(k); it != modified_.end()) return it->second;
    return std::nullopt;
  }

  // xterm numbers the function keys with modifiers on: 13-24 shifted, 25-36 with Ctrl,
  // 49-60 with Alt.
  static std::optional<int> functionKey(int n) {
    int group = (n - 1) / 12, f = (n - 1) % 12 + 1;
    static constexpr int Base[5][2] = {
        // F1..F10 code of F1 (F2..F10 follow downwards from the second), F11
        {key::F1, key::F11}, {key::ShiftF1, key::ShiftF11}, {key::CtrlF1, key::CtrlF11},
        {0, 0}, {key::AltF1, key::AltF11}};
    if (group > 4 || group == 3) return std::nullopt;
    if (f == 11) return Base[group][1];
    if (f == 12) return Base[group][1] - 1;
    if (group == 0) return f == 1 ? key::F1 : 1 - f;
    return Base[group][0] - (f - 1);
  }

  std::optional<int> decodeMouse() {
    MEVENT ev;
    if (getmouse(&ev) != OK) return std::nullopt;
    mrow_ = ev.y;
    mcol_ = ev.x;
    auto b = ev.bstate;
    if (b & BUTTON4_PRESSED) return key::WheelForward;
    if (b & BUTTON5_PRESSED) return key::WheelBackward;
    if (b & BUTTON1_DOUBLE_CLICKED) return key::LDblClick;
    if (b & BUTTON3_DOUBLE_CLICKED) return key::RDblClick;
    if (b & (BUTTON1_PRESSED | BUTTON1_CLICKED)) return key::LButtonDown;
    if (b & BUTTON1_RELEASED) return key::LButtonUp;
    if (b & (BUTTON3_PRESSED | BUTTON3_CLICKED)) return key::RButtonDown;
    if (b & BUTTON3_RELEASED) return key::RButtonUp;
    if (b & (BUTTON2_PRESSED | BUTTON2_CLICKED)) return key::MButtonDown;
    if (b & BUTTON2_RELEASED) return key::MButtonUp;
    if (b & REPORT_MOUSE_POSITION) return key::MouseMove;
    return std::nullopt;
  }

  std::optional<int> decodeChar(wint_t ch) {
    if (ch == 27) {
      // What follows at once belongs to the same key: a sequence the terminal description
      // does not list (xterm's modified keys, the application keypad) or Alt+key.
      std::string seq;
      while (!escapeComplete(seq)) {
        timeout(seq.empty() ? 30 : 10);
        wint_t next;
        int rc = get_wch(&next);
        if (rc == ERR) break;
        if (rc == KEY_CODE_YES) {
          if (seq.empty()) return decodeKey(static_cast<int>(next));  // Alt with a special key
          break;
        }
        if (next > 127) break;
        seq += static_cast<char>(next);
      }
      if (seq.size() == 1 && seq[0] != '[' && seq[0] != 'O' && !decodeEscape(seq)) {
        // ESC and then an ordinary character: two keys.
        unget_wch(static_cast<wchar_t>(seq[0]));
        return key::Esc;
      }
      return decodeEscape(seq);
    }
    if (ch == '\r' || ch == '\n') return key::Enter;
    if (ch == 127) return key::BS;
    if (ch < 128) return static_cast<int>(ch);
    auto it = fromUnicode_.find(static_cast<char32_t>(ch));
    return it != fromUnicode_.end() ? it->second : '?';
  }

  // After release(): what the line-mode program wrote is on the terminal now, so the whole
  // screen is drawn again.
  void takeBack() {
    if (!released_) return;
    released_ = false;
    reset_prog_mode();
    shadow_.clear();
    shown_ = ~0ULL;
  }

  bool wide_ = false;
  bool ended_ = false;
  bool released_ = false;
  const Screen* last_ = nullptr;  // the console's buffer, kept for redrawing after a resize
  std::vector<Cell> shadow_;
  uint64_t shown_ = ~0ULL;
  int mrow_ = 0, mcol_ = 0;
  std::map<int, int> modified_;
  SCREEN* screen_ = nullptr;
  std::unordered_map<char32_t, uint8_t> fromUnicode_;
};

}  // namespace

std::unique_ptr<Backend> makeTtyBackend() {
  if (ttyInUse) return nullptr;
  try {
    return std::make_unique<TtyBackend>();
  } catch (const TtyBackend::NoTerminal&) {
    return nullptr;
  }
}

}  // namespace xb::term
