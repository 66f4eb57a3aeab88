// The engine's switches by number, as SET(<n> [, <value>]) reaches them: the numbers the
// suite's programs write as _SET_EXACT, _SET_SOFTSEEK ... (SET(_SET_EXACT, .T.) turns
// exact comparison on and gives back what it was). Expression strings and the dot prompt
// know the _SET_ names as constants.
#pragma once
#include <optional>
#include <span>
#include <string_view>

#include "xbase/core/value.h"

namespace xb {

struct SwitchName {
  const char* name;  // "_SET_EXACT"
  int number;        // 1
};
// Every _SET_ constant of the engine.
std::span<const SwitchName> switchNames();
// The number of a _SET_ name (case-blind); nullopt for any other name.
std::optional<int> switchNumber(std::string_view name);

// SET(N): the switch's value; with NEWVALUE it is also set, and the value it had is
// returned. Logical switches take a logical or "ON"/"OFF"; numeric ones a number; texts a
// text. Nil for a switch this runtime does not keep. A value of the wrong type leaves the
// switch as it was; a date format the runtime cannot show is an argument error.
Value setSwitch(int n, const Value* newValue = nullptr);

// A switch kept outside the runtime's settings (the console's colour and cursor): its
// layer adds a handler that returns the current value and applies NEWVALUE when given.
using SwitchHandler = Value (*)(const Value* newValue);
void addSwitchHandler(int n, SwitchHandler handler);

}  // namespace xb
