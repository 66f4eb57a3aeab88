#include "xbase/platform/callstack.h"

#include <exception>
#include <vector>

namespace xb {
namespace {

struct Active {
  const char* name;
  int line;
};

// The execution stack of this thread. It is not a setting of the runtime (a fresh runtime
// in a test does not unwind the routines that are running), so it lives beside rt().
thread_local std::vector<Active> frames;
// The chain as it stood when an exception left its innermost routine: what a report of an
// exception that carries no chain of its own (out of memory) names.
thread_local CallStack unwound;

}  // namespace

RoutineFrame::RoutineFrame(const char* name, int line) {
  // A routine entered normally: any exception seen before was handled.
  if (!unwound.empty() && std::uncaught_exceptions() == 0) unwound.clear();
  frames.push_back({name, line});
}
RoutineFrame::~RoutineFrame() {
  if (unwound.empty() && std::uncaught_exceptions() > 0) unwound = callStack();
  frames.pop_back();
}

CallStack unwoundStack() { return unwound; }

void setProcLine(int line) {
  if (!frames.empty()) frames.back().line = line;
}

std::string procName(int level) {
  if (level < 0 || static_cast<size_t>(level) >= frames.size()) return {};
  return frames[frames.size() - 1 - level].name;
}

int procLine(int level) {
  if (level < 0 || static_cast<size_t>(level) >= frames.size()) return 0;
  return frames[frames.size() - 1 - level].line;
}

CallStack callStack() {
  CallStack out;
  out.reserve(frames.size());
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) out.push_back({it->name, it->line});
  return out;
}

int callDepth() { return static_cast<int>(frames.size()); }

namespace {
// Errors raised from now on remember the routine chain (for the "Called from" lines).
[[maybe_unused]] const bool hooked = (detail::setCallStackHook(&callStack), true);
}  // namespace

}  // namespace xb
