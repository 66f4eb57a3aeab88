#include "xbase/platform/callstack.h"

#include <fmt/format.h>

namespace xb {
namespace {
// The execution stack of this thread. It is not a setting of the runtime (a fresh runtime
// in a test does not unwind the routines that are running), so it lives beside rt().
thread_local std::vector<Frame> frames;
}  // namespace

CallFrame::CallFrame(const char* name, int line) { frames.push_back({name, line}); }
CallFrame::~CallFrame() { frames.pop_back(); }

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

std::vector<Frame> callStack() { return {frames.rbegin(), frames.rend()}; }

std::string calledFromText() {
  std::string out;
  for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    out += fmt::format("Called from {}({})\n", it->name, it->line);
  return out;
}

}  // namespace xb
