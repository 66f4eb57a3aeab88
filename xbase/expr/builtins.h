// The runtime's built-in functions for expression strings.
#pragma once
#include "xbase/expr/functions.h"

namespace xb {

// Adds every built-in to TABLE (called when the runtime's table is first created).
void registerBuiltins(FunctionTable& table);

}  // namespace xb
