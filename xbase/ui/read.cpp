#include "xbase/ui/read.h"

#include <algorithm>

#include "xbase/core/runtime.h"
#include "xbase/expr/functions.h"
#include "xbase/term/console.h"
#include "xbase/ui/hot_keys.h"

namespace xb {

struct UiState::ReadRun {
  ui::GetListRef list;
  ui::ReadOptions opt;
  ui::Get* active = nullptr;
  bool updated = false;
  bool kill = false;
  int lastPos = 0;
  ui::GetExit lastExit = ui::GetExit::Down;
  bool bumpTop = false, bumpBot = false;
};

UiState& uiState() {
  Runtime& r = rt();
  if (!r.ui) {
    r.ui = std::make_shared<UiState>();
    // Expression strings (VALID texts, hot-key routines) ask the Get system through these.
    registerFunction("READVAR", [](std::span<Value>) { return Value::text(ui::readVar()); });
    registerFunction("UPDATED", [](std::span<Value>) { return Value::logical(ui::updated()); });
    registerFunction("COUNTGETS", [](std::span<Value>) { return Value::integer(ui::countGets()); });
  }
  return *r.ui;
}

namespace ui {

namespace {

using ReadRun = UiState::ReadRun;

term::Attr standardAttr() { return console().attr(term::Standard); }

// Row 0, column 60: "Ins" while insert mode is on.
void showScoreboard() {
  if (!uiState().scoreboard) return;
  console().dispOutAt(0, 60, rt().set.insert ? "Ins" : "   ", standardAttr());
}

// "Invalid date" on the scoreboard until a key comes; the key stays to be handled.
void dateMessage() {
  if (!uiState().scoreboard) return;
  Console& con = console();
  int shape = con.setCursor(term::CursorNone);
  con.dispOutAt(0, 60, "Invalid date", standardAttr());
  if (con.nextKey() == 0) {
    int k = con.inkey(0.0);
    con.keyPut(k);  // nothing else was pending: the key goes back to the front
  }
  con.dispOutAt(0, 60, std::string(12, ' '), standardAttr());
  con.setCursor(shape);
}

// A hot key pressed in a field: what was typed is assigned first, so the routine sees it;
// whatever the routine puts in the variable is shown when it returns.
void doSetKey(ReadRun& run, Get& g, int key) {
  if (g.buffer().changed()) {
    g.assign();
    run.updated = uiState().updated = true;
  }
  Console& con = console();
  int r = con.row(), c = con.col();
  runHotKey(key, run.opt.proc, run.opt.line, run.active ? run.active->name() : std::string());
  showScoreboard();
  g.updateBuffer();
  g.display();
  con.setPos(r, c);
}

// The checks made when a field is left: a bad date refuses, a change is assigned, then
// VALID decides.
bool postValidate(ReadRun& run, Get& g) {
  if (g.exitState == GetExit::Escape) return true;
  if (g.buffer().badDate()) {
    g.buffer().home();
    g.display();
    g.placeCursor();
    dateMessage();
    return false;
  }
  if (g.buffer().changed()) {
    g.assign();
    run.updated = uiState().updated = true;
  }
  g.reset();
  g.display();
  bool ok = true;
  if (g.hasValid()) {
    Console& con = console();
    con.setPos(g.row(), g.col() + g.width());  // VALID routines start after the field
    int r = con.row(), c = con.col();
    ok = g.valid();
    showScoreboard();
    g.updateBuffer();
    g.display();
    con.setPos(r, c);
  }
  if (run.kill) return true;
  return ok;
}

void exitWith(Get& g, GetExit e) { g.exitState = e; }

void applyKey(ReadRun& run, Get& g, int key) {
  if (key == 0) return;
  Console& con = console();
  if (con.keys().getKey(key)) {
    doSetKey(run, g, key);
    return;
  }
  EditBuffer& b = g.buffer();
  Settings& set = rt().set;
  switch (key) {
    case key::Up: case key::ShiftTab: exitWith(g, GetExit::Up); return;
    case key::Down: case key::Tab: exitWith(g, GetExit::Down); return;
    case key::Enter: exitWith(g, GetExit::Enter); return;
    case key::CtrlHome: exitWith(g, GetExit::Top); return;
    case key::CtrlW: case key::PgUp: case key::PgDn: exitWith(g, GetExit::Write); return;
    case key::Esc:
      // With nobody at a terminal (a scheduled run) the Esc of an empty wait is the only
      // answer that can ever come: it ends the READ even with SET ESCAPE OFF.
      if (set.escape || console().backend().kind() == "stream") {
        g.undo();
        exitWith(g, GetExit::Escape);
      }
      return;
    case key::Ins:
      set.insert = !set.insert;
      showScoreboard();
      return;
    case key::CtrlU: g.undo(); return;
    default: break;
  }
  if (b.editKey(key) || key < 32 || key > 255) return;
  char c = static_cast<char>(key);
  if (b.type() == 'N' && (c == '.' || c == ',')) {
    b.toDecimalPoint();
    return;
  }
  if (b.type(c, set.insert) && b.typedOut() && !set.confirm) exitWith(g, GetExit::Enter);
}

// Edits one field until it is left (or the READ is killed).
void reader(ReadRun& run, Get& g, int shape) {
  Console& con = console();
  bool place = g.setFocus();
  showScoreboard();
  while (g.exitState == GetExit::None && !run.kill) {
    if (place) {
      g.display();
      g.placeCursor();
    }
    place = true;
    // The cursor shows only while a key is awaited: VALID, WHEN and hot-key routines run
    // with it hidden.
    con.setCursor(shape);
    int key = con.inkey(0.0);
    con.setCursor(term::CursorNone);
    applyKey(run, g, key);
    if (run.kill) break;
    if (g.exitState != GetExit::None && !postValidate(run, g)) g.exitState = GetExit::None;
  }
  g.killFocus();
  g.display();
}

constexpr int kEnd = -1;

// Where the READ goes after a field was left (or skipped by its WHEN).
int settle(ReadRun& run, int pos, GetExit state) {
  const int n = static_cast<int>(run.list->size());
  if (state == GetExit::When) {
    state = run.lastExit;  // a skipped field continues the move that reached it
  } else {
    run.lastExit = state;
    run.bumpTop = run.bumpBot = false;
  }
  int next = pos;
  switch (state) {
    case GetExit::Up: next = pos - 1; break;
    case GetExit::Down: case GetExit::Enter: next = pos + 1; break;
    case GetExit::Top:
      next = 0;
      run.bumpTop = true;
      run.lastExit = GetExit::Down;
      break;
    case GetExit::Bottom:
      next = n - 1;
      run.bumpBot = true;
      run.lastExit = GetExit::Up;
      break;
    case GetExit::Write: case GetExit::Escape: return kEnd;
    default: break;
  }
  if (next < 0) {
    // Up on the first field stays there unless READEXIT lets it end the READ.
    if (rt().set.readexit || run.bumpBot) return kEnd;
    run.bumpTop = true;
    run.lastExit = GetExit::Down;
    return std::min(run.lastPos, n - 1);
  }
  if (next >= n) {
    // Past the last field: Enter ends the READ, Down stays (unless READEXIT).
    if (rt().set.readexit || state == GetExit::Enter || run.bumpTop) return kEnd;
    run.bumpBot = true;
    run.lastExit = GetExit::Up;
    return std::min(run.lastPos, n - 1);
  }
  return next;
}

}  // namespace

GetPtr get(int row, int col, GetVar var, std::string_view picture, Condition valid, Condition when) {
  UiState& ui = uiState();
  Console& con = console();
  term::Attr unsel = con.attr(term::Unselected), active = con.attr(term::Enhanced);
  if (!ui.intensity) unsel = active = con.attr(term::Standard);
  auto g = std::make_shared<Get>(row, col, std::move(var), picture, std::move(valid), std::move(when),
                                 unsel, active);
  ui.pending->push_back(g);
  g->display();
  con.setPos(row, col + g->width());
  return g;
}

bool readModal(const GetListRef& list, const ReadOptions& opt) {
  UiState& ui = uiState();
  Console& con = console();
  if (!list || list->empty()) return false;
  ReadRun run;
  run.list = list;
  run.opt = opt;
  ui.running.push_back(&run);
  struct Pop {
    UiState& ui;
    ~Pop() { ui.running.pop_back(); }
  } pop{ui};

  int saved = con.cursor();
  int shape = saved == term::CursorNone ? term::CursorNormal : saved;
  con.setCursor(term::CursorNone);
  ui.updated = false;
  int pos = 0;
  while (pos != kEnd && !run.kill && pos < static_cast<int>(list->size())) {
    Get& g = *(*list)[pos];
    run.active = &g;
    if (!g.when()) {
      g.exitState = GetExit::When;
    } else if (!run.kill) {
      run.lastPos = pos;
      reader(run, g, shape);
    }
    if (run.kill || list->empty()) break;
    pos = settle(run, pos, g.exitState);
  }
  run.active = nullptr;
  con.setPos(con.maxRow() - 1, 0);
  con.setCursor(saved);
  ui.updated = run.updated;
  return run.updated;
}

bool read(const ReadOptions& opt) {
  UiState& ui = uiState();
  GetListRef list = ui.pending;
  bool r = readModal(list, opt);
  if (!opt.save) ui.pending = std::make_shared<GetList>();
  return r;
}

std::string readVar() {
  UiState& ui = uiState();
  if (ui.running.empty() || !ui.running.back()->active) return {};
  return ui.running.back()->active->name();
}

bool updated() { return uiState().updated; }
int countGets() { return static_cast<int>(uiState().pending->size()); }

GetListRef saveGets() {
  UiState& ui = uiState();
  GetListRef old = ui.pending;
  ui.pending = std::make_shared<GetList>();
  return old;
}

bool restGets(GetListRef list) {
  uiState().pending = list ? std::move(list) : std::make_shared<GetList>();
  return true;
}

void readKill(bool kill) {
  UiState& ui = uiState();
  if (!ui.running.empty()) ui.running.back()->kill = kill;
}

void clearGets() {
  readKill(true);
  uiState().pending = std::make_shared<GetList>();
}

void setScoreboard(bool on) { uiState().scoreboard = on; }
void setIntensity(bool on) { uiState().intensity = on; }

}  // namespace ui
}  // namespace xb
