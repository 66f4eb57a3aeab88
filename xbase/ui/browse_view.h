// The grid both browses draw: columns laid side by side inside a rectangle, a heading area,
// a separator row and one data row per record; the current row and column; the moves of
// the browse keys. DBEDIT and BROWSE differ only in the strokes (Style) and in what they do
// around it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "xbase/core/value.h"
#include "xbase/term/colour.h"
#include "xbase/ui/row_source.h"

namespace xb::ui {

struct BrowseColumn {
  std::string heading;             // ";" splits it into lines
  std::function<Value()> value;    // the cell of the current record
};

class BrowseView {
 public:
  struct Style {
    std::string colSep;       // between columns on data rows ("\x20\xB3\x20" or " ")
    char headSepFill;         // separator row under the headings
    char headSepJoint;        // separator row cell under the middle of colSep
    bool headSepMargins;      // the fill covers the margins too
  };

  BrowseView(int top, int left, int bottom, int right, RowSource& src, std::vector<BrowseColumn> cols,
             Style style, term::Attr standard, term::Attr enhanced);

  // ---- layout
  int rowCount() const { return rowCount_; }
  int firstDataRow() const { return dataTop_; }
  int colPos() const { return colPos_; }      // 0-based current column
  int rowPos() const { return rowPos_; }      // 0-based current data row
  int columns() const { return static_cast<int>(cols_.size()); }
  // Screen columns of column I's value cells on data rows (when shown): first, count.
  bool valueCells(int i, int& first, int& count) const;
  bool shown(int i) const { return i >= leftCol_ && i <= lastShown_; }

  // ---- drawing
  void drawAll();                 // headings, separator and every row from the source
  void refreshRows();             // every data row again, the current record kept on its row
  void refreshCurrentRow();       // only the current row, from the current record
  void paintRow(int r);           // from the row cache
  void highlight(bool on);        // the current cell's value in the enhanced colour
  void highlightRow(bool on);     // every shown value of the current row (BROWSE's append row)
  // Cursor on the first value cell of the current cell, plus OFFSET.
  void placeCursor(int offset = 0) const;
  // Shows TEXT (an edit in progress, cut to the value width) on the current cell.
  void showCell(const std::string& text, term::Attr a);
  // The phantom row below the last record (BROWSE's append row) becomes current; and back.
  void enterPhantomRow();
  void leavePhantomRow();
  // Forget the row cache of row R (it will show only separators).
  void blankRow(int r);

  // ---- moves; each returns false when nothing moved because an end was hit
  bool down();
  bool up();
  bool pageDown();
  bool pageUp();
  void goTop();
  void goBottom();
  void right();
  void left();
  void home();
  void end();
  void firstColumn();
  void lastColumn();
  void panLeft();
  void panRight();
  // The column keys (Left, Right, Home, End, Ctrl+Home, Ctrl+End, Ctrl+Left, Ctrl+Right):
  // false for any other key.
  bool columnKey(int key);
  void setRowPos(int r) { rowPos_ = r; }
  // Column widths are fixed when the view is made; the value width of column I.
  int valueWidth(int i) const { return valW_[i]; }
  std::string cellText(int i, const Value& v) const;  // value cells only, without alignment

 private:
  struct RowCache {
    bool filled = false;
    std::vector<std::string> cells;  // value text per column
  };
  void layout();                     // shown columns from leftCol_, margins
  void fetchRow(int r);              // the current record into row R's cache
  void scrollData(int n);            // data rows up (n>0) or down, cache too
  int alignOffset(int i) const;
  int screenRow(int r) const { return dataTop_ + r; }

  int top_, left_, bottom_, right_;
  RowSource& src_;
  std::vector<BrowseColumn> cols_;
  Style style_;
  term::Attr std_, enh_;
  std::vector<int> colW_, valW_;
  std::vector<char> kind_;           // C N D L per column (from the first value)
  std::vector<int> colX_;            // screen column of each shown column
  int headRows_ = 1;
  int dataTop_ = 0, rowCount_ = 0;
  int leftCol_ = 0, lastShown_ = 0, colPos_ = 0, rowPos_ = 0;
  std::vector<RowCache> rows_;
};

}  // namespace xb::ui
