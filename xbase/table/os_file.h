// A file descriptor with the two kinds of lock the tables use: flock for the open mode
// (shared or exclusive use) and open-file-description byte-range locks, so that two work
// areas of one process on the same file exclude each other as two processes do.
#pragma once
#include <cstdint>
#include <string>

namespace xb {

class OsFile {
 public:
  OsFile() = default;
  ~OsFile();
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;
  OsFile(OsFile&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }

  // Opens PATH read-write (or read-only) and takes the open-mode flock without waiting.
  // Returns errno (0 on success); EWOULDBLOCK means the file is in use in a conflicting mode.
  int open(const std::string& path, bool shared, bool readonly);
  // Opens PATH read-write without the open-mode flock: a descriptor that only takes
  // byte-range locks, so it does not stand in the way of the program opening the table
  // itself, exclusively or not. Returns errno.
  int openForLocks(const std::string& path);
  // Creates PATH (taking an exclusive flock before truncating). Returns errno.
  int create(const std::string& path);
  // Closes the file; returns 0 or the errno of close() (a write the system kept back failed).
  [[nodiscard]] int close();
  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  int64_t size() const;
  // Whole reads/writes; throw xb::Error (DBFCDX read/write error naming the file) on failure.
  // read returns the bytes read (short at end of file).
  size_t readAt(int64_t off, void* buf, size_t len) const;
  void writeAt(int64_t off, const void* buf, size_t len);
  void truncate(int64_t len);
  void sync();  // throws the write error when the data did not reach the disk

  // Byte-range write locks on the open file description. False when another holder has
  // the range; WAIT tries until granted, a stop ending the wait (StopRequest). A lock the
  // system refuses (ENOLCK...) throws DBFCDX/1038 Lock error naming the file.
  bool lock(int64_t start, int64_t len, bool wait, bool exclusive = true);
  // Returns 0 or the errno.
  [[nodiscard]] int unlock(int64_t start, int64_t len);
  // True when another holder has part of the range; asks without taking it. A question the
  // system refuses throws as lock does.
  bool heldElsewhere(int64_t start, int64_t len) const;

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace xb
