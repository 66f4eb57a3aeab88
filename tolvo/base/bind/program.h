// How the suite's programs start and end: the table layer ready, the body run, tables
// closed and the terminal given back; a run-time error printed as the standard report
// ("Error SUBSYS/code ..." and its "Called from" lines) with exit status 1.
#pragma once
#include <functional>

namespace tolvo {

int runProgram(const std::function<int()>& body);

}  // namespace tolvo
