// The key reader of the module's screens, with its global hot keys, and the controlled
// Alt+C shutdown.
#pragma once
#include <string>
#include <vector>

#include "xbase/core/error.h"  // xb::CallFrame

namespace tolvo {

// Next keyboard or mouse event, serving on the way: Ctrl+keypad -/+ (font size), the
// wheel (three Up / Down keys), the right button (Esc) and Alt+C (ALTC). Mouse movement,
// Shift+F1 and "no event" never reach the caller.
int TECLA_N();
// Asks "Cierra Pelago???" and task right 120, logs the shutdown in log_altc.txt with the
// chain of active routines, and ends the program. Returns only when refused.
void ALTC();

// "Llamada desde: " + name (15 wide) + "(" + line (6 wide) + ")  " + CR LF per frame with
// a line number, innermost first.
std::string altcStackText(const xb::CallStack& frames);
// "date|hh:mm:ss|VDDR(3)|point(2)".
std::string altcEntryLine(const std::string& date, const std::string& time, double vddr,
                          const std::string& maquina);

}  // namespace tolvo
