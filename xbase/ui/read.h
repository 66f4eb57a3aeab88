// READ over the pending list of entry fields (GETLIST), with the navigation, editing,
// VALID/WHEN, hot keys and scoreboard of the engine's Get system; and the routines around
// it: READVAR(), UPDATED(), COUNTGETS(), SAVEGETS(), RESTGETS(), CLEAR GETS, READKILL().
//
//   ui::get(5, 10, ui::memvarRef("NOMBRE"), "@!", "!EMPTY(NOMBRE)");
//   ui::get(6, 10, ui::numberRef(qty, 5, 0, "QTY"), "@Z 99999", {}, [&] { return ok; });
//   bool changed = ui::read({"ALTA", 120});   // routine and line the hot keys receive
#pragma once
#include <string>
#include <string_view>

#include "xbase/ui/get.h"

namespace xb {

// Get-system state kept in the runtime (rt().ui).
class UiState {
 public:
  struct ReadRun;  // one running READ (nested READs stack up)
  ui::GetListRef pending = std::make_shared<ui::GetList>();  // GETLIST
  std::vector<ReadRun*> running;
  bool updated = false;     // UPDATED()
  bool scoreboard = true;   // SET SCOREBOARD
  bool intensity = true;    // SET INTENSITY
};
UiState& uiState();  // rt().ui, created on first use (also registers READVAR() & co.)

namespace ui {

struct ReadOptions {
  std::string proc;   // routine that runs READ (hot keys receive it); empty = call stack's
  int line = 0;
  bool save = false;  // READ SAVE: the pending list is kept afterwards
};

// @ row,col GET var [PICTURE p] [VALID v] [WHEN w]: adds the field to the pending list and
// shows it at once in its unselected colour; the cursor stays after it.
GetPtr get(int row, int col, GetVar var, std::string_view picture = {}, Condition valid = {},
           Condition when = {});
// READ: edits the pending fields, then empties the list (unless SAVE). True when a variable
// was changed.
bool read(const ReadOptions& opt = {});
// ReadModal over a given list (the list is left as it is).
bool readModal(const GetListRef& list, const ReadOptions& opt = {});

std::string readVar();     // READVAR(): upper-cased name of the active field, "" when none
bool updated();            // UPDATED()
int countGets();           // COUNTGETS()
GetListRef saveGets();     // SAVEGETS(): the pending list; a new empty one takes its place
bool restGets(GetListRef list);  // RESTGETS(list)
void clearGets();          // CLEAR GETS: ends the running READ, empties the pending list
void readKill(bool kill = true);  // READKILL(.T.): the running READ ends after the current key
void setScoreboard(bool on);
void setIntensity(bool on);

}  // namespace ui
}  // namespace xb
