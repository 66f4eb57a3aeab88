// Translation of the suite's codes into Kestrum codes through the equivalence table.
#pragma once
#include <string>

namespace pel2tro2 {

// The Kestrum code (15 characters as stored) of the first row of trova__x whose key, in the
// order the caller set, begins with CUAL. A code without row, or whose row has no Kestrum
// code (empty, or holding "*"), ends the program here after the waiting box: all tables
// closed, the screen cleared and the notice printed (tolvo::plat::ProgramEnd is thrown). The
// run's files are then never put in place: the earlier ones stay, whole.
// OBS2 is shown in the box of a missing code.
std::string GET_EQ(const std::string& CUAL, const std::string& OBS2 = {});

}  // namespace pel2tro2
