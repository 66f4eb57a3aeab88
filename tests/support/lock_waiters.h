// Whether someone is blocked waiting for a lock on a file: the kernel lists each waiting
// request beside the lock it waits for. A test that holds a lock learns from here that the
// other party has reached the lock and waits, which is the event to act on, not the time
// that has passed.
#pragma once
#include <functional>
#include <string>

namespace xbtest {

// True when a lock request on the file PATH is blocked right now (any process or thread).
bool lockWaiterOn(const std::string& path);
// Waits until lockWaiterOn(PATH); false when it never happens: GAVE_UP says the other party
// finished without waiting, and a guard of a minute keeps a broken test from hanging.
bool awaitLockWaiter(const std::string& path, const std::function<bool()>& gaveUp = {});

}  // namespace xbtest
