// The customer forms as data: each layout is a table of items, row by row, that one routine
// draws and turns into entry fields. A test walks the same tables against the screen.
#pragma once
#include <span>

namespace tolvo::cli {

enum class Kind : unsigned char {
  Field,  // an optional label, then the entry field on VAR one blank column after it
  Text,   // a label only
  Shown,  // a label followed at once by the value of VAR (a variable or a field), not editable
};
enum class Need : unsigned char { Always, Card };  // Card: only when the table has TAR_AFINI

struct FormItem {
  int row;
  int col;          // absolute column, or -1: GAP blank columns after the previous item of the row
  int gap;
  Kind kind;
  const char* label;   // UTF-8; "" for none
  const char* colour;  // the label's colour; nullptr: the current colour
  const char* var;
  const char* picture = nullptr;
  const char* valid = nullptr;  // expression texts, as the suite writes them
  const char* when = nullptr;
  Need need = Need::Always;
  const char* format = nullptr;  // Shown: how the value is written ("6": a number in 6 places)
};

// Layouts "0", "1" and "2" (empty for any other).
std::span<const FormItem> layout(char modo);

// Draws LAYOUT and adds its entry fields to the pending list.
void drawForm(std::span<const FormItem> layout);

}  // namespace tolvo::cli
