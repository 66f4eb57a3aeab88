// The screen buffer: rows x columns of cells, each a code page 850 byte and an attribute,
// plus the cursor. Every console operation draws here first; backends show this buffer.
// A cell written by a box routine (frames, box strings, browse separators) is marked: the
// engine shows those through code page 437, its box code page, where 0xD5 is a frame
// corner and not the letter it is in 850.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/term/colour.h"

namespace xb::term {

struct Cell {
  uint8_t ch = ' ';
  Attr attr = 0x07;
  bool box = false;  // written by a box routine: shown through code page 437
  bool operator==(const Cell&) const = default;
};

// Cursor shapes of SETCURSOR().
enum CursorShape : int { CursorNone = 0, CursorNormal = 1, CursorInsert = 2, CursorSpecial1 = 3,
                         CursorSpecial2 = 4 };

class Screen {
 public:
  Screen(int rows = 25, int cols = 80);
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // New size; the old contents are dropped (blank cells in W/N), cursor to 0,0.
  void resize(int rows, int cols);

  bool inside(int r, int c) const { return r >= 0 && c >= 0 && r < rows_ && c < cols_; }
  const Cell& at(int r, int c) const { return cells_[static_cast<size_t>(r) * cols_ + c]; }
  // Every write marks its cells as box cells or, by default, as ordinary text.
  void put(int r, int c, uint8_t ch, Attr a, bool box = false);  // ignored outside the screen
  // Writes TEXT from (r,c) on one row, cut at the right edge. Returns cells written.
  int write(int r, int c, std::string_view text, Attr a, bool box = false);
  // Fills the region (clipped) with CH in A.
  void fill(int t, int l, int b, int r, uint8_t ch, Attr a, bool box = false);
  // Recolours the region (clipped), characters kept.
  void recolour(int t, int l, int b, int r, Attr a);
  // Scrolls the region up by N rows (down when N < 0) and left by H columns (right when H < 0);
  // the uncovered cells become blanks in A. |N| >= height clears the region.
  void scroll(int t, int l, int b, int r, int n, int h, Attr a);

  // 2 bytes per cell (character, attribute), row by row; the region is clipped.
  std::string save(int t, int l, int b, int r) const;
  // Writes BYTES into the region cell by cell, row by row, until the bytes run out.
  // The saved bytes have no room for the box marks: the screen keeps the marks of the
  // regions it saved lately, by their bytes, and bytes restored as saved get them back
  // (a message box restoring the browse frame under it).
  void restore(int t, int l, int b, int r, std::string_view bytes);

  // Characters of one row (cols c1..c2 inclusive, clipped), no attributes.
  std::string rowText(int r, int c1 = 0, int c2 = -1) const;

  int curRow = 0, curCol = 0;
  int cursorShape = CursorNormal;
  // Bumped on every change, so a backend can tell whether it must redraw.
  uint64_t version = 0;

 private:
  struct SavedMarks {
    std::string bytes;
    std::vector<bool> box;  // one per saved cell
  };
  static constexpr size_t kSavedMarks = 32;

  int rows_, cols_;
  std::vector<Cell> cells_;
  mutable std::deque<SavedMarks> saved_;  // newest first
};

}  // namespace xb::term
