// The console: screen output in colour, console lines (? / ??), device output to the
// printer and the alternate file, cursor, screen modes, tones and the keyboard.
// One Console lives in rt().console; reach it through xb::console().
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/core/value.h"
#include "xbase/term/backend.h"
#include "xbase/term/colour.h"
#include "xbase/term/keyboard.h"
#include "xbase/term/keys.h"
#include "xbase/term/screen.h"

namespace xb {

class Platform;

namespace term {
// Frame strings for dispBox: TL, top, TR, right, BR, bottom, BL, left [, fill] (CP850).
inline constexpr std::string_view B_SINGLE = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
inline constexpr std::string_view B_DOUBLE = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
inline constexpr std::string_view B_SINGLE_DOUBLE = "\xD6\xC4\xB7\xBA\xBD\xC4\xD3\xBA";
inline constexpr std::string_view B_DOUBLE_SINGLE = "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3";

enum class Device { Screen, Printer };
}  // namespace term

class Console {
 public:
  explicit Console(std::unique_ptr<term::Backend> backend);
  ~Console();  // closes the printer and alternate files, restores the terminal
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  term::Backend& backend() { return *backend_; }
  term::Screen& screen() { return screen_; }
  const term::Screen& screen() const { return screen_; }
  term::Keyboard& keys() { return keys_; }
  // Gives the terminal back (endwin) before the program prints its last words; idempotent.
  void close();

  // ---- colour
  // SETCOLOR(s): returns the previous normalised five-item string.
  std::string setColor(std::string_view s);
  std::string setColor() const { return colors_.text(); }  // SETCOLOR()
  const term::ColorSet& colors() const { return colors_; }
  term::Attr attr(term::ColorItem i = term::Standard) const { return colors_.attr(i); }
  // The attribute a COLOR clause stands for: its first item, else the standard colour.
  term::Attr attrOf(std::string_view color) const;

  // ---- output to the screen or, with SET DEVICE TO PRINTER, to the printer
  // @ row,col SAY text [COLOR c]: the cursor stays after the text. A colour string uses
  // its first item.
  void say(int row, int col, std::string_view text);
  void say(int row, int col, std::string_view text, std::string_view color);
  void sayAttr(int row, int col, std::string_view text, term::Attr a);
  void devPos(int row, int col);                 // DEVPOS / SETPRC-style move of the device
  void devOut(std::string_view text);            // DEVOUT at the current position
  void devOut(std::string_view text, term::Attr a);
  // HB_DISPOUTAT: always the screen, the cursor does not move.
  void dispOutAt(int row, int col, std::string_view text, term::Attr a);
  // HB_DISPOUTATBOX: the same for frame pieces (browse separators, a frame's joints): the
  // cells are box cells, shown through the box code page.
  void dispOutAtBox(int row, int col, std::string_view text, term::Attr a);
  // DISPOUT: always the screen, at the cursor, which stays after the text.
  void dispOut(std::string_view text, term::Attr a);

  // DISPBOX (and @ ... BOX, @ ... TO): the frame's cells and its fill are box cells.
  // FRAME is a box string (TL, top, TR, right, BR, bottom, BL, left, and a 9th
  // character that fills the inside; a shorter string repeats its last character, an empty
  // one draws and fills with blanks), or the numeric form (2 double, else single). A box of
  // one row or column is a line. COLOR empty = standard colour. The cursor goes to t+1,l+1.
  void dispBox(int t, int l, int b, int r, std::string_view frame, std::string_view color = {});
  void dispBox(int t, int l, int b, int r, int frame, std::string_view color = {});
  void dispBoxAttr(int t, int l, int b, int r, std::string_view frame, term::Attr a);

  void cls();                                     // CLS: blank screen, cursor at 0,0
  void clear(int t, int l, int b, int r);         // @ t,l CLEAR TO b,r (standard colour)
  void clear(int t, int l, int b, int r, term::Attr a);
  // SCROLL(t,l,b,r,v,h): up by V rows (down when negative), left by H columns.
  void scroll(int t, int l, int b, int r, int v = 0, int h = 0);
  // COLORWIN(t,l,b,r,color): recolour a region, characters kept.
  void colorWin(int t, int l, int b, int r, std::string_view color);
  // SCREENSTR(row,col,count): CHARACTER,ATTRIBUTE pairs from (row,col), row by row, COUNT
  // cells (to the end of the screen when COUNT < 0).
  std::string screenStr(int row, int col, int count = -1) const;

  // SAVESCREEN / RESTSCREEN: 2 bytes per cell, row by row. Coordinates are kept within
  // the screen and may come in either order; a string too short for the region is
  // completed with zero bytes.
  std::string saveScreen(int t, int l, int b, int r) const;
  std::string saveScreen() const { return saveScreen(0, 0, maxRow(), maxCol()); }
  void restScreen(int t, int l, int b, int r, std::string_view bytes);
  void restScreen(std::string_view bytes) { restScreen(0, 0, maxRow(), maxCol(), bytes); }

  // ---- cursor and mode
  void setPos(int row, int col);
  int row() const { return screen_.curRow; }
  int col() const { return screen_.curCol; }
  int setCursor(int shape);                     // returns the previous shape
  int cursor() const { return screen_.cursorShape; }
  int maxRow() const { return screen_.rows() - 1; }
  int maxCol() const { return screen_.cols() - 1; }
  // SETMODE(rows, cols): 25x80, 30x80, 50x80, 50x132 ... false when the backend refuses.
  bool setMode(int rows, int cols);
  // DISPBEGIN / DISPEND: the backend is updated once at the outermost end.
  void dispBegin() { ++dispDepth_; }
  void dispEnd();
  void refresh();  // show pending changes now

  // ---- console lines
  // ?: newline, then the texts separated by one blank. ??: the texts only. Written to the
  // screen (SET CONSOLE ON), the printer (SET PRINTER ON) and the alternate file.
  void qout(std::string_view text = {});
  void qqout(std::string_view text);
  void qout(const std::vector<Value>& values);
  void qqout(const std::vector<Value>& values);
  // The text of a message box, as one line: a box drawn where nobody sees it (the stream
  // backend of an unattended run) leaves its words in the output, so the log tells why a
  // run stopped. Nothing on a terminal, where the box itself is seen.
  void boxLine(std::string_view text);
  // The text ? shows for a value: numbers as STR() without width, dates as DTOC(),
  // logicals .T./.F., NIL as "NIL".
  static std::string valueText(const Value& v);

  // ---- printer and alternate (names are used as given, relative to the working directory)
  // SET DEVICE TO SCREEN / PRINTER and SET PRINTER ON/OFF. Output to the system printer
  // (no SET PRINTER TO, or PRN/LPT1) is one print job, handed to the spool as soon as
  // nothing goes to the printer any more: the device back on the screen with SET PRINTER
  // OFF. A spool that refuses the job: xb::Error BASE/2015 "Print error" naming the job
  // file, which is kept so that nothing printed is lost.
  void setDevice(term::Device d);
  term::Device device() const { return device_; }
  void setPrinter(bool on);
  bool printer() const { return printerOn_; }
  // SET PRINTER TO name [ADDITIVE]: ".prn" added when NAME has no extension; an empty name
  // closes the file (nothing more is written). "PRN"/"LPT1" go to the printer spool.
  void setPrinterFile(std::string_view name, bool additive = false);
  void setAlternate(bool on) { altOn_ = on; }   // SET ALTERNATE ON/OFF
  bool alternate() const { return altOn_; }
  // SET ALTERNATE TO name [ADDITIVE]: ".txt" added; ADDITIVE drops a trailing 0x1A;
  // closing (empty name) writes 0x1A.
  void setAlternateFile(std::string_view name, bool additive = false);
  void setConsole(bool on);                     // SET CONSOLE (kept in rt().set.console)
  int prow() const { return prow_; }
  int pcol() const { return pcol_; }
  void setPrc(int row, int col) { prow_ = row; pcol_ = col; }
  void eject();                                 // EJECT: form feed + CR, printer head to 0,0

  // RUN: the command line, the terminal handed over to it while it runs; the screen is
  // shown again afterwards. The suite's own Windows lines are carried out by the platform
  // (Platform::command), any other goes to the command interpreter. Returns the exit
  // status (non-zero when a program failed, -1 when it could not be started).
  int run(const std::string& cmd);

  // ---- keyboard (see keyboard.h)
  int inkey(std::optional<int> mask = {});
  int inkey(double seconds, std::optional<int> mask = {});
  int nextKey(std::optional<int> mask = {});
  int lastKey() const { return keys_.lastKey(); }
  void keyboard(std::string_view s) { keys_.keyboard(s); }
  void keyPut(int code) { keys_.keyPut(code); }
  void clearTypeahead() { keys_.clearTypeahead(); }

  // TONE(freq, duration in ticks).
  void tone(double freq, double ticks);

  // The screen's characters, one line per row with trailing blanks cut (tests, logs).
  std::string screenText() const;

 private:
  void changed();  // screen changed: present unless inside dispBegin
  void writeCon(std::string_view text);  // console text at the cursor, wrapping and scrolling
  void outLine(std::string_view text, bool newline);
  void toPrinter(std::string_view bytes);
  void printerMove(int row, int col);
  void handJob();  // the spool job so far goes to the printer

  std::unique_ptr<term::Backend> backend_;
  term::Screen screen_;
  term::Keyboard keys_;
  term::ColorSet colors_;
  int dispDepth_ = 0;
  bool closed_ = false;

  term::Device device_ = term::Device::Screen;
  bool printerOn_ = false, altOn_ = false;
  // A printer or alternate file, written through the file layer from a buffer; the first
  // write that fails is kept and told when the file is closed.
  struct OutputFile {
    int fd = -1;
    int64_t at = -1;  // where the next bytes go; -1: at the end (an ADDITIVE printer file)
    std::string pending;
    int error = 0;
    explicit operator bool() const { return fd >= 0; }
  };
  static void put(OutputFile& f, std::string_view bytes);
  static void flushOut(OutputFile& f);
  static int closeOut(OutputFile& f);  // 0, or the first error of its writes or its close

  OutputFile prn_;
  OutputFile alt_;
  std::string altName_;
  bool prnSpool_ = false;       // the file is a spool file handed to the printer on close
  std::shared_ptr<Platform> spoolTo_;
  std::string prnName_;
  int prow_ = 0, pcol_ = 0;
};

// The runtime's console, created on first use with term::selectBackend().
Console& console();

namespace term {
// Gives the terminal back if a console exists (before an error report goes to stderr);
// creates none.
void shutdownConsole();
// The errno of the first console text that did not reach the program's output, or 0 (also
// when no console was made).
int consoleWriteError();
// Installs a fresh console with a headless screen of ROWS x COLS (tests); returns its backend.
HeadlessBackend& useHeadless(int rows = 25, int cols = 80);
}  // namespace term

}  // namespace xb
