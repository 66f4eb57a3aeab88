// DBEDIT: the full-screen browse of the pick lists. It draws the columns inside a rectangle
// (no frame), moves over the records with the browse keys, and hands every other key to the
// user function, which answers 0 (end), 1 (go on) or 2 (redraw and go on).
//
//   ui::dbedit(5, 11, 11, 49, {"CODE", "upper(NAME)"},     // the current work area
//              [](int mode, int col) { return mode == 4 && console().lastKey() == 27 ? 0 : 1; },
//              {"Codigo", "Nombre"}, {"LAB8", 120});
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/ui/browse_view.h"
#include "xbase/ui/row_source.h"

namespace xb::ui {

// Modes the user function receives.
enum DbeditMode : int { DeIdle = 0, DeHitTop = 1, DeHitBottom = 2, DeEmpty = 3, DeException = 4 };
// What it answers.
enum DbeditAnswer : int { DeAbort = 0, DeCont = 1, DeRefresh = 2 };

// (mode, current column from 1) -> answer. The key is LASTKEY().
using DbeditUserFunction = std::function<int(int mode, int column)>;

struct DbeditOptions {
  std::string proc;  // routine that runs DBEDIT and its line, for hot keys; empty = call stack's
  int line = 0;
};

// A column from an expression string (a field name, "upper(NAME)" ...), evaluated on the
// current record; the heading is the text unless HEADING is given.
BrowseColumn exprColumn(std::string_view text, std::string_view heading = {});

// DBEDIT over the current work area with column expressions and optional headings (a
// missing or empty heading is the expression's text). False when no table is open there.
bool dbedit(int top, int left, int bottom, int right, const std::vector<std::string>& columns,
            DbeditUserFunction udf = {}, const std::vector<std::string>& headings = {},
            const DbeditOptions& opt = {});

// Returns true (as the engine's DBEDIT does whenever it ran).
bool dbedit(int top, int left, int bottom, int right, RowSource& rows, std::vector<BrowseColumn> columns,
            DbeditUserFunction udf = {}, const DbeditOptions& opt = {});

}  // namespace xb::ui
