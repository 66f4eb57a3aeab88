/*
 * Keeps the screen as a row-major grid of cells, each with a character, an attribute and a box
 * flag, with cell (r, c) at index r * cols + c. The writers clip to the grid and bump version
 * after a change. save packs a region into two bytes per cell and keeps the box flags of recent
 * saves in saved_, keyed by those bytes. A restore given the same bytes can then bring the flags
 * back.
 */
#include "xbase/term/screen.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace xb::term {

Screen::Screen(int rows, int cols) : rows_(rows), cols_(cols), cells_(static_cast<size_t>(rows) * cols) {}

void Screen::resize(int rows, int cols) {
  // A size below one is raised to 1; every cell is then cleared and the cursor goes home.
  rows_ = std::max(1, rows);
  cols_ = std::max(1, cols);
  cells_.assign(static_cast<size_t>(rows_) * cols_, Cell{});
  curRow = curCol = 0;
  ++version;
}

void Screen::put(int r, int c, uint8_t ch, Attr a, bool box) {
  if (!inside(r, c)) return;
  cells_[static_cast<size_t>(r) * cols_ + c] = Cell{ch, a, box};
  ++version;
}

int Screen::write(int r, int c, std::string_view text, Attr a, bool box) {
  if (r < 0 || r >= rows_) return 0;
  int n = 0;
  for (unsigned char ch : text) {
    // Characters left of column 0 are skipped but still counted, so the return is the text's
    // length up to the right edge, not the number of cells written.
    if (c >= cols_) break;
    if (c >= 0) cells_[static_cast<size_t>(r) * cols_ + c] = Cell{ch, a, box};
    ++c;
    ++n;
  }
  ++version;
  return n;
}

namespace {
// Clips a region to the screen; false when nothing is left.
bool clip(int& t, int& l, int& b, int& r, int rows, int cols) {
  // For example, t = -2 and b = 30 on 25 rows clip to 0..24. A region wholly off the screen ends
  // with t > b or l > r.
  t = std::max(t, 0);
  l = std::max(l, 0);
  b = std::min(b, rows - 1);
  r = std::min(r, cols - 1);
  return t <= b && l <= r;
}
}  // namespace

void Screen::fill(int t, int l, int b, int r, uint8_t ch, Attr a, bool box) {
  if (!clip(t, l, b, r, rows_, cols_)) return;
  for (int y = t; y <= b; ++y)
    std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(y) * cols_ + l, r - l + 1, Cell{ch, a, box});
  ++version;
}

void Screen::recolour(int t, int l, int b, int r, Attr a) {
  if (!clip(t, l, b, r, rows_, cols_)) return;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) cells_[static_cast<size_t>(y) * cols_ + x].attr = a;
  ++version;
}

void Screen::scroll(int t, int l, int b, int r, int n, int h, Attr a) {
  if (!clip(t, l, b, r, rows_, cols_)) return;
  int height = b - t + 1, width = r - l + 1;
  // A shift as large as the region leaves nothing of the old content, so the region is simply
  // blanked.
  if (std::abs(n) >= height || std::abs(h) >= width) {
    fill(t, l, b, r, ' ', a);
    return;
  }
  // Source and destination cells overlap, so cells are read from a copy taken first.
  std::vector<Cell> copy;
  copy.reserve(static_cast<size_t>(height) * width);
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) copy.push_back(at(y, x));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Each destination cell takes the cell n rows below and h columns to the right: n = 1 moves
      // the content up one row and blanks the last row.
      int sy = y + n, sx = x + h;
      Cell c = (sy >= 0 && sy < height && sx >= 0 && sx < width)
                   ? copy[static_cast<size_t>(sy) * width + sx]
                   : Cell{' ', a};
      cells_[static_cast<size_t>(t + y) * cols_ + l + x] = c;
    }
  }
  ++version;
}

std::string Screen::save(int t, int l, int b, int r) const {
  std::string out;
  if (!clip(t, l, b, r, rows_, cols_)) return out;
  out.reserve(static_cast<size_t>(b - t + 1) * (r - l + 1) * 2);
  std::vector<bool> box;
  bool anyBox = false;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) {
      const Cell& c = at(y, x);
      out += static_cast<char>(c.ch);
      out += static_cast<char>(c.attr);
      box.push_back(c.box);
      anyBox = anyBox || c.box;
    }
  if (anyBox) {
    // An older entry with the same bytes is dropped so the newest flags win. The list keeps at
    // most kSavedMarks entries, newest first.
    std::erase_if(saved_, [&](const SavedMarks& m) { return m.bytes == out; });
    saved_.push_front({out, std::move(box)});
    if (saved_.size() > kSavedMarks) saved_.pop_back();
  }
  return out;
}

void Screen::restore(int t, int l, int b, int r, std::string_view bytes) {
  const std::vector<bool>* box = nullptr;
  // Box flags come back only when the bytes match a recent save; otherwise every cell is restored
  // without them.
  for (const SavedMarks& m : saved_)
    if (m.bytes == bytes) {
      box = &m.box;
      break;
    }
  // The region is walked as given (the bytes were laid out for it); cells outside the
  // screen consume their bytes without being written.
  size_t i = 0;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) {
      if (i + 2 > bytes.size()) {
        ++version;
        return;
      }
      if (inside(y, x))
        cells_[static_cast<size_t>(y) * cols_ + x] =
            Cell{static_cast<uint8_t>(bytes[i]), static_cast<Attr>(bytes[i + 1]),
                 box != nullptr && (*box)[i / 2]};
      i += 2;
    }
  ++version;
}

std::string Screen::rowText(int r, int c1, int c2) const {
  std::string out;
  if (r < 0 || r >= rows_) return out;
  // A c2 past either edge means up to the last column; a c1 greater than c2 gives an empty string.
  if (c2 < 0 || c2 >= cols_) c2 = cols_ - 1;
  c1 = std::max(c1, 0);
  for (int x = c1; x <= c2; ++x) out += static_cast<char>(at(r, x).ch);
  return out;
}

}  // namespace xb::term
