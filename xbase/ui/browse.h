// BROWSE(): the whole current table in a framed browse, every field a column, with in-place
// editing, deletion marks and appending below the last record.
#pragma once

namespace xb::ui {

// Without arguments rows 1 to MAXROW() and all columns. False when no table is open.
bool browse();
bool browse(int top, int left, int bottom, int right);

}  // namespace xb::ui
