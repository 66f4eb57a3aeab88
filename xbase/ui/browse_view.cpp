/*
 * Shows records from a RowSource as a grid of fixed-width columns inside a rectangle, with
 * headings, a separator row and one data row per screen line. The constructor sizes every column
 * once, layout() picks the run of whole columns that fits from leftCol_, and drawAll() paints
 * headings, separator and rows. Each data row's text lives in rows_, a cache that parallels the
 * screen rows, and paintRow() draws only from that cache. The moves shift the source's record and
 * rowPos_ together, so rowPos_ is the screen row of the current record. Scrolling shifts the cache
 * first and then refetches only the current row.
 */
#include "xbase/ui/browse_view.h"

#include <algorithm>

#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/term/console.h"
#include "xbase/term/keys.h"

namespace xb::ui {

namespace {

// Splits at every ';'. "Unit;Price" gives {"Unit","Price"}, an empty heading gives one empty line,
// and a trailing ';' adds an empty last line.
std::vector<std::string> headingLines(const std::string& h) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t p = h.find(';', start);
    out.push_back(h.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

}  // namespace

BrowseView::BrowseView(int top, int left, int bottom, int right, RowSource& src,
                       std::vector<BrowseColumn> cols, Style style, term::Attr standard,
                       term::Attr enhanced)
    : top_(top), left_(left), bottom_(bottom), right_(right), src_(src), cols_(std::move(cols)),
      style_(std::move(style)), std_(standard), enh_(enhanced) {
  // Widths come from evaluating each column once on the record that is current at construction. A
  // date is as wide as day 0 formatted under the settings. Example: a value 8 wide under heading
  // "Unit;Price" gives colW_ 8 and headRows_ at least 2.
  const Settings& set = rt().set;
  for (auto& c : cols_) {
    Value v = c.value ? c.value() : Value();
    int w = 0;
    char k = 'C';
    switch (v.type) {
      case VType::Text: w = static_cast<int>(v.str.size()); break;
      case VType::Number:
        k = 'N';
        w = v.width > 0 ? v.width : static_cast<int>(strDefault(v).size());
        break;
      case VType::Date: k = 'D'; w = static_cast<int>(dtoc(0, set).size()); break;
      case VType::Logical: k = 'L'; w = 1; break;
      default: break;
    }
    int hw = 0;
    auto lines = headingLines(c.heading);
    for (auto& l : lines) hw = std::max(hw, static_cast<int>(l.size()));
    headRows_ = std::max(headRows_, static_cast<int>(lines.size()));
    valW_.push_back(w);
    kind_.push_back(k);
    colW_.push_back(std::max(w, hw));
  }
  // One extra row is kept for the separator. With top 5 and 2 heading rows, the headings sit on
  // rows 5 and 6, the separator on 7, and data starts at 8; a rectangle too short leaves rowCount_
  // at 0.
  dataTop_ = top_ + headRows_ + 1;
  rowCount_ = std::max(0, bottom_ - dataTop_ + 1);
  rows_.assign(rowCount_, RowCache{});
  layout();
}

// Columns are added greedily after leftCol_ while they and their separators fit. Example: width
// 40, separator 3, widths 10, 10, 20 gives total 23, so columns 0 and 1 are shown starting 8 cells
// in. leftCol_ is shown even when it alone is wider than the rectangle; paintRow clips it. Hidden
// columns keep colX_ at -1.
void BrowseView::layout() {
  const int width = right_ - left_ + 1;
  const int sepW = static_cast<int>(style_.colSep.size());
  const int n = columns();
  colX_.assign(n, -1);
  if (n == 0) return;
  leftCol_ = std::clamp(leftCol_, 0, n - 1);
  int total = colW_[leftCol_];
  int k = leftCol_ + 1;
  while (k < n && total + sepW + colW_[k] <= width) total += sepW + colW_[k++];
  lastShown_ = k - 1;
  // Only whole columns are shown; they are centred, the odd cell going to the right.
  int x = left_ + std::max(0, (width - total) / 2);
  for (int i = leftCol_; i <= lastShown_; ++i) {
    colX_[i] = x;
    x += colW_[i] + sepW;
  }
}

// Numbers are right-aligned and logicals centred within a column that a wider heading made
// broader; text and dates start at the left. Example: colW_ 5 and valW_ 1 for a logical gives
// offset 2.
int BrowseView::alignOffset(int i) const {
  switch (kind_[i]) {
    case 'N': return colW_[i] - valW_[i];
    case 'L': return (colW_[i] - 1) / 2;
    default: return 0;
  }
}

bool BrowseView::valueCells(int i, int& first, int& count) const {
  if (i < 0 || i >= columns() || !shown(i)) return false;
  first = colX_[i] + alignOffset(i);
  count = valW_[i];
  return true;
}

// Pads or cuts the text to the value width. A number is formatted at that width with its own
// decimals, and an unknown type gives blanks.
std::string BrowseView::cellText(int i, const Value& v) const {
  const int w = valW_[i];
  std::string s;
  switch (v.type) {
    case VType::Text: s = v.str; break;
    case VType::Number: s = strNumber(v.num, w, v.dec); break;
    case VType::Date: s = dtoc(v.jd, rt().set); break;
    case VType::Logical: s.assign(1, v.log ? 'T' : 'F'); break;
    default: break;
  }
  s.resize(w, ' ');
  return s;
}

// All columns are cached, hidden ones too, so panning can repaint from the cache without moving
// the record.
void BrowseView::fetchRow(int r) {
  if (r < 0 || r >= rowCount_) return;
  RowCache& rc = rows_[r];
  rc.filled = true;
  rc.cells.resize(cols_.size());
  for (size_t i = 0; i < cols_.size(); ++i)
    rc.cells[i] = cellText(static_cast<int>(i), cols_[i].value ? cols_[i].value() : Value());
}

void BrowseView::blankRow(int r) {
  if (r >= 0 && r < rowCount_) rows_[r] = RowCache{};
}

// The whole rectangle width is rewritten, so an unfilled row erases what was there and keeps only
// the separators. Separators go only between shown columns and are then redrawn through the box
// routine.
void BrowseView::paintRow(int r) {
  if (r < 0 || r >= rowCount_) return;
  const int width = right_ - left_ + 1;
  std::string line(width, ' ');
  const RowCache& rc = rows_[r];
  std::vector<int> seps;  // where the column separators stand in the line
  for (int i = leftCol_; i <= lastShown_ && i < columns(); ++i) {
    int x = colX_[i] - left_;
    if (rc.filled) {
      const std::string& cell = rc.cells[i];
      int at = x + alignOffset(i);
      for (size_t j = 0; j < cell.size() && at + static_cast<int>(j) < width; ++j) line[at + j] = cell[j];
    }
    if (i < lastShown_) {
      int sx = x + colW_[i];
      if (sx < width) seps.push_back(sx);
      for (size_t j = 0; j < style_.colSep.size() && sx + static_cast<int>(j) < width; ++j)
        line[sx + j] = style_.colSep[j];
    }
  }
  // The values are text; the separators are frame pieces, drawn as the box routines draw.
  Console& con = console();
  con.dispBegin();
  con.dispOutAt(screenRow(r), left_, line, std_);
  for (int sx : seps)
    con.dispOutAtBox(screenRow(r), left_ + sx,
                     std::string_view(line).substr(static_cast<size_t>(sx), style_.colSep.size()), std_);
  con.dispEnd();
}

// Headings sit at the bottom. With headRows_ 2, a one-line heading gives j = -1 on the top row and
// j = 0 on the next. Each heading line is cut to the column width.
void BrowseView::drawAll() {
  Console& con = console();
  const int width = right_ - left_ + 1;
  for (int row = top_; row < dataTop_ - 1; ++row) {
    std::string line(width, ' ');
    for (int i = leftCol_; i <= lastShown_ && i < columns(); ++i) {
      auto lines = headingLines(cols_[i].heading);
      int j = (row - top_) - (headRows_ - static_cast<int>(lines.size()));
      if (j < 0) continue;  // short headings sit on the lowest heading rows
      std::string t = lines[j].substr(0, colW_[i]);
      int x = colX_[i] - left_;
      for (size_t k = 0; k < t.size() && x + static_cast<int>(k) < width; ++k) line[x + k] = t[k];
    }
    con.dispOutAt(row, left_, line, std_);
  }
  // The separator row under the headings, with a joint under each column separator.
  std::string sep(width, style_.headSepMargins ? style_.headSepFill : ' ');
  // The joint goes under the first non-blank character of colSep, so " x " puts it 1 cell after
  // the column's end. An all-blank colSep puts it at offset 0.
  size_t joint = style_.colSep.find_first_not_of(' ');
  if (joint == std::string::npos) joint = 0;
  for (int i = leftCol_; i <= lastShown_ && i < columns(); ++i) {
    int x = colX_[i] - left_;
    for (int k = 0; k < colW_[i] && x + k < width; ++k) sep[x + k] = style_.headSepFill;
    if (i < lastShown_) {
      int sx = x + colW_[i];
      for (size_t k = 0; k < style_.colSep.size() && sx + static_cast<int>(k) < width; ++k)
        sep[sx + k] = style_.headSepMargins ? style_.headSepFill : ' ';
      if (sx + static_cast<int>(joint) < width) sep[sx + joint] = style_.headSepJoint;
    }
  }
  con.dispOutAtBox(dataTop_ - 1, left_, sep, std_);
  for (int r = 0; r < rowCount_; ++r) paintRow(r);
}

// Walks back at most rowPos_ records to find the top row. When fewer exist, rowPos_ shrinks: with
// rowPos_ 5 and only 2 records above, the current record lands on row 2. Rows past the last record
// stay blank, and goTo(cur) restores the record that the walk moved.
void BrowseView::refreshRows() {
  for (auto& rc : rows_) rc = RowCache{};
  if (rowCount_ == 0) return;
  if (src_.empty()) {
    rowPos_ = 0;
    fetchRow(0);  // the phantom record's blank values
  } else {
    long cur = src_.recno();
    int k = 0;
    while (k < rowPos_ && src_.skip(-1)) ++k;
    rowPos_ = k;
    fetchRow(0);
    for (int r = 1; r < rowCount_; ++r) {
      if (!src_.skip(1)) break;
      fetchRow(r);
    }
    src_.goTo(cur);
  }
  for (int r = 0; r < rowCount_; ++r) paintRow(r);
}

void BrowseView::refreshCurrentRow() {
  fetchRow(rowPos_);
  paintRow(rowPos_);
}

// Reads the characters back from the screen, not the cache, so an edit drawn by showCell keeps its
// text and only changes colour. Cells past right_ are cut off.
void BrowseView::highlight(bool on) {
  int first, count;
  if (rowCount_ == 0 || !valueCells(colPos_, first, count)) return;
  Console& con = console();
  const auto& sc = con.screen();
  std::string chars;
  int row = screenRow(rowPos_);
  for (int c = first; c < first + count && c <= right_; ++c) chars += static_cast<char>(sc.at(row, c).ch);
  con.dispOutAt(row, first, chars, on ? enh_ : std_);
}

// Borrows colPos_ to reuse highlight() for each shown column, then puts it back.
void BrowseView::highlightRow(bool on) {
  if (rowCount_ == 0) return;
  int keep = colPos_;
  for (int i = leftCol_; i <= lastShown_ && i < columns(); ++i) {
    colPos_ = i;
    highlight(on);
  }
  colPos_ = keep;
}

void BrowseView::placeCursor(int offset) const {
  int first, count;
  if (rowCount_ == 0 || !valueCells(colPos_, first, count)) return;
  console().setPos(screenRow(rowPos_), first + offset);
}

void BrowseView::showCell(const std::string& text, term::Attr a) {
  int first, count;
  if (rowCount_ == 0 || !valueCells(colPos_, first, count)) return;
  std::string t = text;
  t.resize(count, ' ');
  console().dispOutAt(screenRow(rowPos_), first, t, a);
}

// Moves the source to end of file first so that refreshCurrentRow fills the new row with the
// phantom record's values. On an empty source the phantom stays on row 0.
void BrowseView::enterPhantomRow() {
  if (rowCount_ == 0) return;
  src_.goEof();
  if (src_.empty()) {
    rowPos_ = 0;
  } else if (rowPos_ < rowCount_ - 1) {
    ++rowPos_;
  } else {
    scrollData(1);
  }
  refreshCurrentRow();
}

// Blanks the phantom row before moving up, so it is left showing only separators.
void BrowseView::leavePhantomRow() {
  if (rowCount_ == 0 || src_.empty()) return;
  blankRow(rowPos_);
  paintRow(rowPos_);
  src_.goBottom();
  if (rowPos_ > 0) {
    --rowPos_;
  } else {
    scrollData(-1);
  }
  refreshCurrentRow();
}

// Only the sign of n matters; the cache shifts by one row. The vacated row is blank until the
// caller fetches it, as down/up do through refreshCurrentRow.
void BrowseView::scrollData(int n) {
  if (n > 0) {
    rows_.erase(rows_.begin());
    rows_.push_back(RowCache{});
  } else {
    rows_.pop_back();
    rows_.insert(rows_.begin(), RowCache{});
  }
  for (int r = 0; r < rowCount_; ++r) paintRow(r);
}

// The record moves first. When skip fails, neither rowPos_ nor the screen changes, and the caller
// reads false as hitting the end.
bool BrowseView::down() {
  if (rowCount_ == 0 || !src_.skip(1)) return false;
  if (rowPos_ < rowCount_ - 1) {
    ++rowPos_;
  } else {
    scrollData(1);
  }
  refreshCurrentRow();
  return true;
}

bool BrowseView::up() {
  if (rowCount_ == 0 || !src_.skip(-1)) return false;
  if (rowPos_ > 0) {
    --rowPos_;
  } else {
    scrollData(-1);
  }
  refreshCurrentRow();
  return true;
}

// Counts up to below + rowCount_ records ahead, then returns to cur. Example: rowCount_ 10,
// rowPos_ 3, below 6. With n 4 the highlight moves to row 7. With n 16 the record moves 10 and
// stays on row 3. With n 9 it moves 3, so the last record ends up on the bottom row.
bool BrowseView::pageDown() {
  if (rowCount_ == 0 || src_.empty()) return false;
  const long cur = src_.recno();
  const int below = rowCount_ - 1 - rowPos_;
  int n = 0;
  while (n < below + rowCount_ && src_.skip(1)) ++n;
  src_.goTo(cur);
  if (n == 0) return false;
  if (n <= below) {
    // The last page is already shown: the highlight goes to the last record.
    for (int i = 0; i < n; ++i) src_.skip(1);
    rowPos_ += n;
  } else {
    // A page further down, or as far as a full last page allows; the highlight keeps its row.
    int shift = std::min(n - below, rowCount_);
    for (int i = 0; i < shift; ++i) src_.skip(1);
  }
  refreshRows();
  return true;
}

// Mirrors pageDown: with fewer records above than rowPos_, the highlight rises to the first
// record; otherwise the record moves back at most a page while keeping its row.
bool BrowseView::pageUp() {
  if (rowCount_ == 0 || src_.empty()) return false;
  const long cur = src_.recno();
  const int above = rowPos_;
  int n = 0;
  while (n < above + rowCount_ && src_.skip(-1)) ++n;
  src_.goTo(cur);
  if (n == 0) return false;
  if (n <= above) {
    for (int i = 0; i < n; ++i) src_.skip(-1);
    rowPos_ -= n;
  } else {
    int shift = std::min(n - above, rowCount_);
    for (int i = 0; i < shift; ++i) src_.skip(-1);
  }
  refreshRows();
  return true;
}

void BrowseView::goTop() {
  src_.goTop();
  rowPos_ = 0;
  refreshRows();
}

// rowPos_ aims for the bottom row; refreshRows lowers it when fewer records precede the last.
void BrowseView::goBottom() {
  src_.goBottom();
  rowPos_ = std::max(0, rowCount_ - 1);
  refreshRows();
}

// Walks leftCol_ back while earlier columns still fit beside the new one. layout() then recomputes
// lastShown_ from that leftCol_.
void BrowseView::right() {
  if (colPos_ >= columns() - 1) return;
  ++colPos_;
  if (colPos_ > lastShown_) {
    // Scroll so that the new column is the rightmost one shown.
    leftCol_ = colPos_;
    const int width = right_ - left_ + 1, sepW = static_cast<int>(style_.colSep.size());
    int total = colW_[colPos_];
    while (leftCol_ > 0 && total + sepW + colW_[leftCol_ - 1] <= width) total += sepW + colW_[--leftCol_];
    layout();
    drawAll();
  }
}

void BrowseView::left() {
  if (colPos_ <= 0) return;
  --colPos_;
  if (colPos_ < leftCol_) {
    leftCol_ = colPos_;
    layout();
    drawAll();
  }
}

// Home and End stay within the shown columns, so nothing is redrawn.
void BrowseView::home() { colPos_ = leftCol_; }
void BrowseView::end() { colPos_ = lastShown_; }

void BrowseView::firstColumn() {
  colPos_ = 0;
  if (leftCol_ != 0) {
    leftCol_ = 0;
    layout();
    drawAll();
  }
}

// From lastShown_, right() is stepped one column at a time, each step scrolling and redrawing as
// needed.
void BrowseView::lastColumn() {
  colPos_ = columns() - 1;
  if (lastShown_ < colPos_) {
    colPos_ = lastShown_;
    while (colPos_ < columns() - 1) right();
  }
}

// The window shifts one column, and colPos_ is clamped so it stays on a shown column.
void BrowseView::panLeft() {
  if (leftCol_ == 0) return;
  --leftCol_;
  layout();
  colPos_ = std::clamp(colPos_, leftCol_, lastShown_);
  drawAll();
}

void BrowseView::panRight() {
  if (lastShown_ >= columns() - 1) return;
  ++leftCol_;
  layout();
  colPos_ = std::clamp(colPos_, leftCol_, lastShown_);
  drawAll();
}

bool BrowseView::columnKey(int key) {
  switch (key) {
    case key::Right: right(); return true;
    case key::Left: left(); return true;
    case key::Home: home(); return true;
    case key::End: end(); return true;
    case key::CtrlHome: firstColumn(); return true;
    case key::CtrlEnd: lastColumn(); return true;
    case key::CtrlLeft: panLeft(); return true;
    case key::CtrlRight: panRight(); return true;
    default: return false;
  }
}

}  // namespace xb::ui
