// The tools module as one piece: every program that carries it (tolvo, the dot prompt, the
// screen demos) registers its routines through this one call, so that none can leave a
// family out.
#pragma once

namespace tolvo {

// Registers the routines of every family of the module (base, customer register, look-ups
// and prescription rules, product panel and maintenance, traceability) in the runtime's
// function table under their own names. Call once per runtime.
void registerToolsModule();

}  // namespace tolvo
