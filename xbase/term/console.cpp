#include "xbase/term/console.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/switches.h"
#include "xbase/core/text.h"
#include "xbase/platform/paths.h"
#include "xbase/platform/platform.h"

namespace xb {

using term::Attr;

namespace {

constexpr char FormFeed = '\x0C';
constexpr char CarriageReturn = '\x0D';
constexpr char EndOfFile = '\x1A';  // closes an alternate file

bool hasExtension(std::string_view name) {
  size_t sep = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  return dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep);
}

// Names the engine sends to the system printer rather than to a file.
bool isPrinterDevice(std::string_view name) {
  std::string u = upper(alltrim(name));
  if (!u.empty() && u.back() == ':') u.pop_back();
  return u == "PRN" || u == "LPT1" || u == "LPT2" || u == "LPT3";
}

[[noreturn]] void createError(const std::string& file, int os) {
  throw outputCreateError(file, os);
}

// A printer or alternate file named as the suite names files ("\PLG\...", backslashes, a
// mapped drive) as a path of this machine. A drive that no setting maps has no place here.
std::string localFile(const std::string& file) {
  std::optional<std::filesystem::path> p = sys::mapName(file);
  if (!p) createError(file, 3);
  return p->string();
}

// How an output file is opened: made anew (emptied), added to at its end, or kept and
// written on from where its text ends (the alternate file's ADDITIVE, which overwrites the
// closing end-of-file byte).
enum class Output { Replace, Append, Extend };

constexpr size_t kOutputBuffer = size_t(1) << 16;

// PATH opened through the file layer, so that no link planted under its name is written
// through (files.h). Returns 0 or the errno; ENOENT for Extend means there is no file yet.
int openOutput(const std::string& path, Output how, int& fd, int64_t& at) {
  sys::Files& fs = files();
  fd = -1;
  at = how == Output::Append ? -1 : 0;
  int err = how == Output::Append   ? fs.openAppend(path, fd)
            : how == Output::Extend ? fs.openWrite(path, fd)
                                    : fs.openCreate(path, fd);
  if (err == 0 && how == Output::Replace) err = fs.truncate(fd, 0);
  if (err == 0 && how == Output::Extend) {
    int64_t size = 0;
    err = fs.size(fd, size);
    char last = 0;
    size_t got = 0;
    if (err == 0 && size > 0) err = fs.readAt(fd, size - 1, &last, 1, got);
    at = got == 1 && last == EndOfFile ? size - 1 : size;
  }
  if (err != 0 && fd >= 0) {
    fs.close(fd);  // nothing written through it yet
    fd = -1;
  }
  return err;
}

}  // namespace

Console::Console(std::unique_ptr<term::Backend> backend) : backend_(std::move(backend)) {
  keys_.attach(backend_.get());
  changed();
}

Console::~Console() {
  std::string lost;
  try {
    setPrinterFile({});
  } catch (const Error& e) {
    // A print job the spool refused at the end is still told, once the terminal is back.
    lost = e.reportLine();
  } catch (...) {
    // closing files at the end must not throw out of a destructor
  }
  try {
    setAlternateFile({});
  } catch (...) {
  }
  close();
  if (!lost.empty()) std::fprintf(stderr, "%s\n", lost.c_str());
}

void Console::close() {
  if (closed_) return;
  closed_ = true;
  backend_->shutdown();
}

void Console::changed() {
  if (dispDepth_ == 0 && !closed_) backend_->present(screen_);
}

void Console::dispEnd() {
  if (dispDepth_ > 0 && --dispDepth_ == 0) changed();
}

void Console::refresh() {
  if (!closed_) backend_->present(screen_);
}

// ---- colour

std::string Console::setColor(std::string_view s) {
  std::string prev = colors_.text();
  colors_.apply(s);
  return prev;
}

// ---- device output

void Console::say(int row, int col, std::string_view text) {
  devPos(row, col);
  devOut(text);
}

void Console::say(int row, int col, std::string_view text, std::string_view color) {
  devPos(row, col);
  devOut(text, attrOf(color));
}

// A colour clause: its first item, or the standard colour when it names none.
Attr Console::attrOf(std::string_view color) const {
  int n = term::colorToN(color);
  return n < 0 ? attr() : static_cast<Attr>(n & 0xFF);
}

void Console::sayAttr(int row, int col, std::string_view text, Attr a) {
  devPos(row, col);
  devOut(text, a);
}

void Console::devPos(int row, int col) {
  if (device_ == term::Device::Printer)
    printerMove(row, col);
  else
    setPos(row, col);
}

void Console::devOut(std::string_view text) { devOut(text, attr()); }

void Console::devOut(std::string_view text, Attr a) {
  if (device_ == term::Device::Printer) {
    toPrinter(text);
    pcol_ += static_cast<int>(text.size());
    return;
  }
  dispOut(text, a);
}

void Console::dispOut(std::string_view text, Attr a) {
  screen_.write(screen_.curRow, screen_.curCol, text, a);
  screen_.curCol = std::min(screen_.curCol + static_cast<int>(text.size()), screen_.cols());
  changed();
}

void Console::dispOutAt(int row, int col, std::string_view text, Attr a) {
  screen_.write(row, col, text, a);
  changed();
}

void Console::dispOutAtBox(int row, int col, std::string_view text, Attr a) {
  screen_.write(row, col, text, a, true);
  changed();
}

// ---- boxes and regions

void Console::dispBox(int t, int l, int b, int r, std::string_view frame, std::string_view color) {
  dispBoxAttr(t, l, b, r, frame, attrOf(color));
}

void Console::dispBox(int t, int l, int b, int r, int frame, std::string_view color) {
  dispBox(t, l, b, r, frame == 2 ? term::B_DOUBLE : term::B_SINGLE, color);
}

void Console::dispBoxAttr(int t, int l, int b, int r, std::string_view frame, Attr a) {
  if (t > b) std::swap(t, b);
  if (l > r) std::swap(l, r);
  // Frame order: TL, top, TR, right, BR, bottom, BL, left, fill. A short frame repeats its
  // last character; an empty one draws blanks and blanks the inside.
  uint8_t box[9];
  bool fill = true;
  if (frame.empty()) {
    std::fill(std::begin(box), std::end(box), static_cast<uint8_t>(' '));
  } else {
    size_t n = std::min<size_t>(frame.size(), 9);
    for (size_t i = 0; i < 9; ++i)
      box[i] = static_cast<uint8_t>(frame[std::min(i, n - 1)]);
    fill = n == 9;
  }
  if (t == b) {
    for (int x = l; x <= r; ++x) screen_.put(t, x, box[1], a, true);
  } else if (l == r) {
    for (int y = t; y <= b; ++y) screen_.put(y, l, box[3], a, true);
  } else {
    screen_.put(t, l, box[0], a, true);
    for (int x = l + 1; x < r; ++x) screen_.put(t, x, box[1], a, true);
    screen_.put(t, r, box[2], a, true);
    for (int y = t + 1; y < b; ++y) {
      screen_.put(y, l, box[7], a, true);
      if (fill) screen_.fill(y, l + 1, y, r - 1, box[8], a, true);
      screen_.put(y, r, box[3], a, true);
    }
    screen_.put(b, l, box[6], a, true);
    for (int x = l + 1; x < r; ++x) screen_.put(b, x, box[5], a, true);
    screen_.put(b, r, box[4], a, true);
  }
  screen_.curRow = t + 1;
  screen_.curCol = l + 1;
  changed();
}

void Console::cls() {
  screen_.fill(0, 0, maxRow(), maxCol(), ' ', attr());
  screen_.curRow = screen_.curCol = 0;
  changed();
}

void Console::clear(int t, int l, int b, int r) { clear(t, l, b, r, attr()); }

void Console::clear(int t, int l, int b, int r, Attr a) {
  screen_.fill(t, l, b, r, ' ', a);
  screen_.curRow = t;
  screen_.curCol = l;
  changed();
}

void Console::scroll(int t, int l, int b, int r, int v, int h) {
  if (v == 0 && h == 0)
    screen_.fill(t, l, b, r, ' ', attr());
  else
    screen_.scroll(t, l, b, r, v, h, attr());
  changed();
}

void Console::colorWin(int t, int l, int b, int r, std::string_view color) {
  screen_.recolour(t, l, b, r, attrOf(color));
  changed();
}

std::string Console::screenStr(int row, int col, int count) const {
  std::string out;
  if (!screen_.inside(row, col)) return out;
  int total = screen_.rows() * screen_.cols();
  int pos = row * screen_.cols() + col;
  int end = count < 0 ? total : std::min(total, pos + count);
  for (; pos < end; ++pos) {
    const auto& c = screen_.at(pos / screen_.cols(), pos % screen_.cols());
    out += static_cast<char>(c.ch);
    out += static_cast<char>(c.attr);
  }
  return out;
}

namespace {
// SAVESCREEN/RESTSCREEN coordinates: kept within the screen, either order.
void screenRange(int& from, int& to, int max) {
  from = std::clamp(from, 0, max);
  to = std::clamp(to, 0, max);
  if (from > to) std::swap(from, to);
}
}  // namespace

std::string Console::saveScreen(int t, int l, int b, int r) const {
  screenRange(t, b, maxRow());
  screenRange(l, r, maxCol());
  return screen_.save(t, l, b, r);
}

void Console::restScreen(int t, int l, int b, int r, std::string_view bytes) {
  screenRange(t, b, maxRow());
  screenRange(l, r, maxCol());
  size_t need = static_cast<size_t>(b - t + 1) * (r - l + 1) * 2;
  if (bytes.size() < need) {
    // A short string is completed with zero bytes (NUL characters, attribute 00).
    std::string padded(bytes);
    padded.resize(need, '\0');
    screen_.restore(t, l, b, r, padded);
  } else {
    screen_.restore(t, l, b, r, bytes);
  }
  changed();
}

// ---- cursor and mode

void Console::setPos(int row, int col) {
  screen_.curRow = row;
  screen_.curCol = col;
  changed();
}

int Console::setCursor(int shape) {
  int prev = screen_.cursorShape;
  // An unknown shape gives the normal cursor.
  screen_.cursorShape = (shape >= term::CursorNone && shape <= term::CursorSpecial2) ? shape : term::CursorNormal;
  changed();
  return prev;
}

bool Console::setMode(int rows, int cols) {
  if (rows <= 0 || cols <= 0 || !backend_->setMode(rows, cols)) return false;
  screen_.resize(rows, cols);
  screen_.fill(0, 0, rows - 1, cols - 1, ' ', attr());
  changed();
  return true;
}

// ---- console lines

std::string Console::valueText(const Value& v) {
  switch (v.type) {
    case VType::Nil: return "NIL";
    case VType::Logical: return v.log ? ".T." : ".F.";
    case VType::Number: return strDefault(v);
    case VType::Text: return v.str;
    case VType::Date: return dtoc(v.jd, rt().set);
    case VType::Timestamp: return dtoc(v.jd, rt().set);
    case VType::Array: return "{...}";
  }
  return {};
}

namespace {
std::string joinValues(const std::vector<Value>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ' ';
    out += Console::valueText(values[i]);
  }
  return out;
}
}  // namespace

void Console::boxLine(std::string_view text) {
  if (backend_->kind() != "stream") return;
  std::string s = "\n";
  s += text;
  backend_->consoleText(s);
}

void Console::qout(std::string_view text) { outLine(text, true); }
void Console::qqout(std::string_view text) { outLine(text, false); }
void Console::qout(const std::vector<Value>& values) { outLine(joinValues(values), true); }
void Console::qqout(const std::vector<Value>& values) { outLine(joinValues(values), false); }

void Console::outLine(std::string_view text, bool newline) {
  if (rt().set.console) {
    if (newline) writeCon("\n");
    writeCon(text);
    std::string s = newline ? "\n" : "";
    s += text;
    backend_->consoleText(s);
    changed();
  }
  const std::string& eol = rt().set.eol;
  if (printerOn_) {
    if (newline) {
      toPrinter(eol);
      ++prow_;
      pcol_ = 0;
    }
    toPrinter(text);
    pcol_ += static_cast<int>(text.size());
  }
  if (altOn_ && alt_) {
    if (newline) put(alt_, eol);
    put(alt_, text);
  }
}

// Console text at the cursor. A character written in the last column moves the cursor to
// the start of the next row at once; a new row below the last scrolls the whole screen up.
// CR LF is one newline, CR alone goes to column 0, BS steps back (to the end of the row
// above from column 0) and blanks that cell, BEL sounds the bell.
void Console::writeCon(std::string_view text) {
  int& row = screen_.curRow;
  int& col = screen_.curCol;
  row = std::min(row, maxRow());
  col = std::min(col, maxCol());
  auto nextRow = [&] {
    col = 0;
    if (row < 0) return;
    if (++row > maxRow()) {
      screen_.scroll(0, 0, maxRow(), maxCol(), 1, 0, attr());
      row = maxRow();
    }
  };
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\a': tone(700, 3); break;
      case '\b':
        if (col > 0) {
          --col;
        } else if (row > 0) {
          --row;
          col = maxCol();
        } else {
          break;
        }
        screen_.put(row, col, ' ', attr());
        break;
      case '\n': nextRow(); break;
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') {
          ++i;
          nextRow();
        } else {
          col = 0;
        }
        break;
      default:
        screen_.put(row, col, c, attr());
        if (++col > maxCol()) nextRow();
    }
  }
}

// ---- printer and alternate

void Console::setDevice(term::Device d) {
  device_ = d;
  if (d == term::Device::Screen && !printerOn_) handJob();
}

void Console::setPrinter(bool on) {
  printerOn_ = on;
  if (!on && device_ == term::Device::Screen) handJob();
}

void Console::handJob() {
  if (!prn_ || !prnSpool_) return;
  const bool written = closeOut(prn_) == 0;
  prnSpool_ = false;
  const std::string job = std::move(prnName_);
  prnName_.clear();
  auto to = std::move(spoolTo_);
  spoolTo_.reset();
  if (written && to && to->spool().print(job)) {
    // The job is printed; a spool file that stays behind in the temporary folder harms
    // nobody and is no reason to tell the operator the printing failed.
    to->files().unlink(job);
    return;
  }
  throw printError(job);
}

void Console::setConsole(bool on) { rt().set.console = on; }

void Console::toPrinter(std::string_view bytes) {
  if (!prn_) {
    // Printing with no SET PRINTER TO: the output goes to the system printer, through a
    // spool file handed over when the printer is closed.
    // The job file gets a name nobody can guess or plant beforehand in the shared
    // temporary folder, created by us alone.
    std::string tmpl = (std::filesystem::temp_directory_path() / "xbprn-XXXXXX.prn").string();
    const int fd = ::mkostemps(tmpl.data(), 4, O_CLOEXEC);
    if (fd < 0) createError(tmpl, errno);
    prn_.fd = fd;
    prn_.at = 0;
    prnName_ = tmpl;
    prnSpool_ = true;
    // Held here: the job may be handed over while the runtime itself is being torn down.
    platform();
    spoolTo_ = rt().platform;
  }
  put(prn_, bytes);
}

void Console::printerMove(int row, int col) {
  const std::string& eol = rt().set.eol;
  std::string out;
  if (row < prow_) {
    // A row above the head: new page.
    out += FormFeed;
    out += CarriageReturn;
    prow_ = 0;
    pcol_ = 0;
  }
  for (; prow_ < row; ++prow_) {
    out += eol;
    pcol_ = 0;
  }
  if (col < pcol_) {
    out += CarriageReturn;
    pcol_ = 0;
  }
  if (col > pcol_) {
    out.append(static_cast<size_t>(col - pcol_), ' ');
    pcol_ = col;
  }
  if (!out.empty()) toPrinter(out);
}

void Console::eject() {
  if (prn_) {
    const char page[] = {FormFeed, CarriageReturn};
    put(prn_, std::string_view(page, sizeof page));
  }
  prow_ = pcol_ = 0;
}

int Console::run(const std::string& cmd) {
  refresh();
  backend_->suspend();
  int rc = platform().command(cmd);
  backend_->resume();
  refresh();
  return rc;
}

void Console::setPrinterFile(std::string_view name, bool additive) {
  if (prn_ && prnSpool_) handJob();
  if (prn_) {
    const std::string was = std::move(prnName_);
    prnName_.clear();
    if (const int err = closeOut(prn_)) throw outputWriteError(was, err, "SET PRINTER");
  }
  if (alltrimView(name).empty()) return;
  if (isPrinterDevice(name)) return;  // opened on first output, as a spool file
  std::string file(alltrimView(name));
  if (!hasExtension(file)) file += ".prn";
  if (const int err = openOutput(localFile(file), additive ? Output::Append : Output::Replace, prn_.fd, prn_.at))
    createError(file, err);
  prnName_ = file;
}

void Console::setAlternateFile(std::string_view name, bool additive) {
  if (alt_) {
    put(alt_, std::string_view(&EndOfFile, 1));
    const std::string was = std::move(altName_);
    altName_.clear();
    if (const int err = closeOut(alt_)) throw outputWriteError(was, err, "SET ALTERNATE");
  }
  if (alltrimView(name).empty()) return;
  std::string file(alltrimView(name));
  if (!hasExtension(file)) file += ".txt";
  const std::string local = localFile(file);
  int err = additive ? openOutput(local, Output::Extend, alt_.fd, alt_.at) : ENOENT;
  if (err == ENOENT) err = openOutput(local, Output::Replace, alt_.fd, alt_.at);
  if (err != 0) createError(file, err);
  altName_ = file;
}

void Console::put(OutputFile& f, std::string_view bytes) {
  f.pending.append(bytes);
  if (f.pending.size() >= kOutputBuffer) flushOut(f);
}

void Console::flushOut(OutputFile& f) {
  if (f.error == 0 && !f.pending.empty()) {
    f.error = files().writeAt(f.fd, f.at, f.pending.data(), f.pending.size());
    if (f.at >= 0) f.at += int64_t(f.pending.size());
  }
  f.pending.clear();
}

int Console::closeOut(OutputFile& f) {
  if (f.fd < 0) return 0;
  flushOut(f);
  const int closed = files().close(f.fd);
  const int err = f.error != 0 ? f.error : closed;
  f = OutputFile{};
  return err;
}

// ---- keyboard and tones

int Console::inkey(std::optional<int> mask) {
  refresh();
  return keys_.inkey(mask);
}

int Console::inkey(double seconds, std::optional<int> mask) {
  refresh();
  return keys_.inkey(seconds, mask);
}

int Console::nextKey(std::optional<int> mask) { return keys_.nextKey(mask); }

// TONE: the frequency is kept within 0..32767 and the duration is at least one clock tick
// (a fraction above one tick stays).
void Console::tone(double freq, double ticks) {
  refresh();
  backend_->tone(std::clamp(freq, 0.0, 32767.0), std::max(ticks, 1.0));
}

std::string Console::screenText() const {
  std::string out;
  for (int r = 0; r < screen_.rows(); ++r) {
    out += rtrim(screen_.rowText(r));
    out += '\n';
  }
  return out;
}

namespace {
// SET(_SET_COLOR) and SET(_SET_CURSOR) are the console's colour and cursor shape.
constexpr int kSetColor = 15, kSetCursor = 16;
const bool kSwitchesAdded = [] {
  addSwitchHandler(kSetColor, [](const Value* v) {
    if (v && v->isText()) return Value::text(console().setColor(v->str));
    return Value::text(console().setColor());
  });
  addSwitchHandler(kSetCursor, [](const Value* v) {
    if (v && v->isNumber()) return Value::integer(console().setCursor(static_cast<int>(v->num)));
    return Value::integer(console().cursor());
  });
  return true;
}();
}  // namespace

Console& console() {
  auto& slot = rt().console;
  if (!slot) slot = std::make_shared<Console>(term::selectBackend());
  return *slot;
}

namespace term {
void shutdownConsole() {
  if (rt().console) rt().console->close();
}

int consoleWriteError() { return rt().console ? rt().console->backend().writeError() : 0; }

HeadlessBackend& useHeadless(int rows, int cols) {
  auto b = std::make_unique<HeadlessBackend>();
  HeadlessBackend& ref = *b;
  rt().console.reset();
  rt().console = std::make_shared<Console>(std::move(b));
  if (rows != 25 || cols != 80) rt().console->setMode(rows, cols);
  return ref;
}
}  // namespace term

}  // namespace xb
