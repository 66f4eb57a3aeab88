// Locks of shared use: the open-mode flock on the whole file, and byte-range locks taken as
// open-file-description locks (the index lock, one byte at 0x7FFFFFFE; the tables' record,
// file and header locks) so two files opened in one process exclude each other the way two
// processes do.
#pragma once
#include <cstdint>
#include <string>

namespace xb::cdx::lock {

// Non-blocking flock: LOCK_SH for SHARED, else LOCK_EX. False when another holder conflicts.
bool openMode(int fd, bool shared);

// Sets the byte-range lock TYPE (F_RDLCK, F_WRLCK or F_UNLCK) on LEN bytes from START.
// Returns 0 or the errno: EAGAIN when another holder conflicts and WAIT is false. With
// WAIT it waits until granted, and a stop (SIGTERM, SIGINT, SIGHUP) ends the wait with
// StopRequest instead of leaving the program blocked until the holder lets go.
int setRange(int fd, short type, int64_t start, int64_t len, bool wait);
// Asks, without taking anything, whether another holder has a lock on LEN bytes from START
// that a write lock would meet. Returns 0 (free), EAGAIN (held elsewhere) or the errno.
int testRange(int fd, int64_t start, int64_t len);

// Waits for the index lock of bag PATH: read lock when WRITE is false, write lock
// otherwise. DBFCDX/1038 Lock error naming PATH when the system refuses it.
void indexLock(int fd, bool write, const std::string& path);
// Releases the index lock; returns 0 or the errno (ENOLCK, EIO on a network share).
[[nodiscard]] int indexUnlock(int fd);
// (A test fails a program's Nth release with ENOLCK: XB_FAIL_UNLOCK_AT=N in its environment,
// or "N NAME" for the Nth release on a file whose name contains NAME.)

}  // namespace xb::cdx::lock
