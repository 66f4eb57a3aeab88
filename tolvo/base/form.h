// Entry forms as data: a form is a table of items, row by row, as the screen's layout lists
// them (row, column, label and its colour, the variable the field edits, picture, VALID and
// WHEN as expression texts), read by one routine that draws, reads and restores. Forms that
// differ only in layout are then different tables, and a test can walk every table against
// the screen. A screen is declared as
//
//   constexpr FormItem kDateItems[] = {
//       {.row = 5, .col = at(5), .label = "Fecha Inicial", .var = "FE1"},
//       {.row = 6, .col = at(5), .label = "Fecha Final  ", .var = "FE2"},
//       {.row = 8, .col = at(5), .label = "Procesar Solamente Compras?", .var = "SOLOCMP",
//        .picture = "@!", .valid = "SOLOCMP $ \"SN\""},
//       {.row = 9, .col = after(2), .label = "Nota", .colour = "g+/b"},  // two blanks after
//   };
//   constexpr Form kDateForm{.items = kDateItems, .clearScreen = true};
//   ...
//   if (!readForm(kDateForm, {"MAIN", 0})) return;   // Esc
//
// The variables a form edits are the caller's memory variables and must exist when it is
// placed (their widths place the items that follow them on a row).
#pragma once
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tolvo/base/box.h"
#include "xbase/ui/read.h"

namespace tolvo {

// Where an item starts on its row: at an absolute column, or so many blank columns after the
// end of the previous item of the same row.
struct Column {
  int n = 0;
  bool after = false;
};
constexpr Column at(int col) { return {col, false}; }
constexpr Column after(int blanks) { return {blanks, true}; }

struct FormItem {
  int row = 0;
  Column col{};
  std::string_view label{};   // written at the item's column; "" = none
  std::string_view colour{};  // of the label; "" = the colour in force
  std::string_view shows{};   // expression whose value follows the label (text-only items)
  std::string_view var{};     // memory variable the entry field edits; "" = no field
  std::string_view picture{};
  std::string_view valid{};   // expression text; "" = none
  std::string_view when{};    // expression text; "" = none
  int fieldCol = -1;        // the field at this column; -1: one blank column after the label
  std::string_view onlyIf{};  // expression: without it holding, the item is left out whole
};

// A rule over the whole form, looked at when the read ends other than with Esc (Enter past
// the last field, PgDn): while one does not hold, its message stands on the form's message
// row and the read starts again at the first field. Rules that concern several fields (a
// period's start not after its end) belong here rather than in one field's VALID, which
// would hold the cursor in a field the operator may still mean to change with the next.
struct FormRule {
  std::string_view holds{};    // expression text
  std::string_view message{};  // why the form cannot end, as the operator reads it
};

struct Form {
  std::span<const FormItem> items;
  std::string_view colour{};          // set before drawing; "" keeps the colour in force
  std::string_view frameColour{};     // of the frame when it is not the items' colour
  std::optional<Box> saved{};         // saved before drawing and put back after the read
  std::optional<Box> frame{};         // cleared and framed (single line) before the items
  bool clearScreen = false;         // the screen cleared first
  std::span<const FormRule> rules{};  // looked at in order; the first that fails is shown
  int messageRow = -1;                // where the rules' messages stand (the row cleared)
  int messageCol = 0;
};

// Where an item went on the screen.
struct PlacedItem {
  const FormItem* item = nullptr;
  int row = 0;
  int labelCol = 0;
  int fieldCol = -1;  // -1: no field
  int end = 0;        // first column after the item
};

// Draws the labels and values and adds the entry fields to the pending list (GETLIST), as a
// screen's @ SAY ... GET lines do; nothing is read. Items whose condition fails are skipped.
std::vector<PlacedItem> placeForm(const Form& form);

// The whole screen: region saved, screen or frame cleared, items placed, the READ (again
// while a rule of the form fails), region and colour put back. False when the read ended
// with Esc.
bool readForm(const Form& form, const xb::ui::ReadOptions& opt = {});

// A one-field form: the entry field on the memory variable VAR at ROW, COL with PICTURE and
// a VALID text ("" = none), read at once (the confirm switch and hot keys as they stand).
// False when the read ended with Esc.
bool readField(int row, int col, std::string_view var, std::string_view picture,
               std::string_view valid);

// A form under its name, with the routine that declares the variables it edits as its
// caller would (with their starting values): what the tests walk.
struct FormEntry {
  std::string_view name{};
  const Form* form = nullptr;
  void (*declare)() = nullptr;
};

// The expression texts of an item (VALID, WHEN, shown value, condition), the empty ones
// left out.
std::vector<std::string_view> expressionsOf(const FormItem& item);

}  // namespace tolvo
