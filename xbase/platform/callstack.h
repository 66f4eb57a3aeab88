// The chain of active routines with their current line, for error reports ("Called from
// VENTAS(120)"), logs and the arguments of hot keys (PROCNAME/PROCLINE).
//
// A routine of the system opens with XB_ROUTINE("VENTAS"); XB_LINE() marks interesting
// points (a table operation, a wait) so the report names the line. Pushing and updating a
// frame are a few stores into a per-thread vector: cheap enough for every routine.
#pragma once
#include <string>

#include "xbase/core/error.h"  // CallFrame, CallStack

namespace xb {

// RAII: the routine NAME (a static text, as the system spells it) is active for the scope.
class RoutineFrame {
 public:
  explicit RoutineFrame(const char* name, int line = 0);
  ~RoutineFrame();
  RoutineFrame(const RoutineFrame&) = delete;
  RoutineFrame& operator=(const RoutineFrame&) = delete;
};

// Sets the line of the innermost routine.
void setProcLine(int line);
// PROCNAME(level): 0 = the innermost routine; "" beyond the outermost.
std::string procName(int level = 0);
// PROCLINE(level): 0 beyond the outermost.
int procLine(int level = 0);
// The whole chain, innermost first, as the error report takes it (formatErrorReport).
CallStack callStack();
// The chain as it stood when the exception being handled left its innermost routine
// (empty when it left none): the report of a std::bad_alloc names where memory ran out.
CallStack unwoundStack();
// Number of active routines.
int callDepth();

}  // namespace xb

#define XB_CONCAT2_(a, b) a##b
#define XB_CONCAT_(a, b) XB_CONCAT2_(a, b)
// Opens a routine frame for the rest of the enclosing scope.
#define XB_ROUTINE(name) ::xb::RoutineFrame XB_CONCAT_(xb_frame_, __LINE__)(name, __LINE__)
// Marks the current source line in the innermost frame.
#define XB_LINE() ::xb::setProcLine(__LINE__)
