// Locks of shared use: the open-mode flock on the whole file and the index lock, one byte at
// 0x7FFFFFFE taken as an open-file-description lock so two bags opened in one process
// exclude each other the way two processes do.
#pragma once

namespace xb::cdx::lock {

// Non-blocking flock: LOCK_SH for SHARED, else LOCK_EX. False when another holder conflicts.
bool openMode(int fd, bool shared);
// Waits for the index lock: read lock when WRITE is false, write lock otherwise.
void indexLock(int fd, bool write);
void indexUnlock(int fd);

}  // namespace xb::cdx::lock
