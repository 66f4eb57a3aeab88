// How the suite's programs start and end: the table layer ready, the body run, tables
// closed and the terminal given back; a run-time error printed as the standard report
// ("Error SUBSYS/code ..." and its "Called from" lines) with exit status 1.
#pragma once
#include <functional>

namespace tolvo {

int runProgram(const std::function<int()>& body);

// The runtime settings the suite's programs run with, set once at their start: tables
// opened shared and without attaching their bags by themselves, dates dd/mm/yyyy with the
// century and two-digit years read from 1925, a full entry field waiting for its Enter,
// and no forced flush after every write. The tests and benchmarks that stand in for a
// program start from the same. The screen mode is each program's own: the export sets it
// at its start, the equivalence table only when it browses.
void suiteSettings();

}  // namespace tolvo
