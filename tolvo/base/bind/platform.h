// Platform services the tools module uses, bound to xbase/platform in one place.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/core/error.h"  // xb::CallStack

namespace tolvo::plat {

// Active routines from the innermost outward, skipping the SKIP innermost ones.
xb::CallStack callStack(int skip);
std::string timeOfDay();          // "hh:mm:ss"
double secondsOfDay();            // SECONDS(): since midnight, with fractions
// Sleeps S seconds on the platform's clock. The waits for another workstation pause here.
void sleepSeconds(double s);
// Waits until the command line ends; its exit status (non-zero: the program failed,
// -1: it could not be started).
int run(std::string_view commandLine);
std::string env(std::string_view name);
void closeAlternate();            // SET ALTERNATE OFF / TO
void deviceToScreen();            // SET DEVICE TO SCREEN
// The running program's file: full path, date and time ("hh:mm:ss") of its directory entry.
struct ProgramFile {
  std::string path;
  int32_t date = 0;
  std::string time;
};
ProgramFile programFile();
// Ends the program normally (the run-time's QUIT): unwinds to the program's main, which
// catches ProgramEnd and exits with its code.
struct ProgramEnd {
  int code = 0;
};
[[noreturn]] void endProgram(int code);
// True once endProgram ran: the unwinding that follows is the program's end, not an error.
bool ending();

}  // namespace tolvo::plat
