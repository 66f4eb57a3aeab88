// The one way the runtime and the programs reach the file system. Its rules hold for every
// caller, so no caller has to remember them:
//   - a file written (created, truncated, appended to, copied onto) is never reached through
//     a symbolic link (ELOOP) and never has a second name, a hard link (EMLINK): writing
//     through either would change another file of the suite, or one outside it;
//   - a file read or written is a regular file: a FIFO or a device would make the program
//     wait for good (ESPIPE), a folder is no file (EISDIR); the open itself never waits;
//   - reading a whole file states the most a sound file may hold (EFBIG beyond it), so a
//     huge or sparse file is never taken into memory.
// Every call returns 0 or the errno that stopped it; nothing throws. The real services sit
// in platform().files(); a test puts the fault double (FaultyFiles) in their place to fail
// any single operation.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace xb::sys {

enum class FileOp {
  OpenRead,   // an existing file, to read
  OpenWrite,  // an existing file, to read and write
  OpenCreate, // to read and write, made when missing, never truncated
  CreateNew,  // a file that must not exist yet (temporaries)
  OpenAppend, // to add to at its end, made when missing
  Read,
  Write,
  Truncate,
  Sync,
  Size,
  Close,
  Rename,
  Link,       // a second name for a file (the program's own backups)
  Unlink,
  Status,     // lstat: the name itself, a link not followed
  List,       // the names in a folder
  Copy,       // one file's bytes into another
  SyncFolder, // a folder's names made durable
  RemoveFolder, // an empty folder
  Target,     // stat: what a name leads to, a link followed (existence, identity)
  MakeTempFolder, // a new private folder of a unique name
  MakeFolder, // a new folder
  SetMode,    // a name's permission bits, a link not followed
};
const char* fileOpName(FileOp op);
// The operation fileOpName calls NAME; false when none is.
bool fileOpNamed(const std::string& name, FileOp& op);

class Files {
 public:
  virtual ~Files() = default;

  // Opening: FD receives a descriptor (close-on-exec, blocking reads and writes).
  virtual int openRead(const std::string& path, int& fd) = 0;
  virtual int openWrite(const std::string& path, int& fd) = 0;
  virtual int openCreate(const std::string& path, int& fd) = 0;
  virtual int createNew(const std::string& path, int& fd) = 0;
  virtual int openAppend(const std::string& path, int& fd) = 0;

  // LEN bytes at OFF; GOT is short only at the end of the file.
  virtual int readAt(int fd, int64_t off, void* buf, size_t len, size_t& got) = 0;
  // All LEN bytes at OFF; OFF < 0 writes at the descriptor's position (an append).
  virtual int writeAt(int fd, int64_t off, const void* buf, size_t len) = 0;
  virtual int truncate(int fd, int64_t len) = 0;
  virtual int sync(int fd) = 0;
  virtual int size(int fd, int64_t& bytes) = 0;
  // Closes FD whatever is answered (a close is never repeated).
  virtual int close(int fd) = 0;

  virtual int rename(const std::string& from, const std::string& to) = 0;
  // TO made a second name of the file FROM names (FROM's link itself, never followed); TO
  // must not exist yet. The program's own backups, removed again once a set is in place.
  virtual int link(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;
  virtual int status(const std::string& path, struct stat& st) = 0;
  virtual int list(const std::string& dir, std::vector<std::string>& names) = 0;
  // The bytes of IN, from its start, onto OUT (both open; OUT from its start).
  virtual int copy(int in, int out) = 0;
  // The names in folder DIR made durable after some were made, renamed or removed.
  virtual int syncFolder(const std::string& dir) = 0;
  // The empty folder DIR removed.
  virtual int removeFolder(const std::string& dir) = 0;
  // What PATH leads to, a symbolic link followed: for asking whether a file is there and
  // whether two names are one file, never for deciding where to write.
  virtual int target(const std::string& path, struct stat& st) = 0;
  // A new folder only this account may use, its name TEMPLATE with the trailing "XXXXXX"
  // made unique (TEMPLATE receives the name).
  virtual int makeTempFolder(std::string& templ) = 0;
  // A new folder DIR (its parent must exist); EEXIST when the name is taken.
  virtual int makeFolder(const std::string& dir) = 0;
  // The permission bits of PATH itself set to MODE (07777); a symbolic link is never
  // followed, and refused (its own bits mean nothing on this system).
  virtual int setMode(const std::string& path, mode_t mode) = 0;
};

// The real file system.
Files& systemFiles();

// Helpers over any Files, so the double sees each of their steps.

// The whole of the regular file PATH into OUT; EFBIG when it is longer than LIMIT (nothing
// is read then).
int readWhole(Files& fs, const std::string& path, uint64_t limit, std::string& out);
// Replaces PATH by the bytes of SRC (an open descriptor) or, with DATA, by those bytes: a
// temporary in PATH's folder is written whole and renamed onto PATH, so PATH is the old
// file or the whole new one, never a cut one. A PATH that is a symbolic link, has a second
// name or is no regular file is refused before anything is made.
int replaceWith(Files& fs, const std::string& path, int src);
int replaceWithBytes(Files& fs, const std::string& path, const std::string& data);
// The check the writers apply to a name before they replace it: 0 when PATH is missing or
// a regular file with one name; ELOOP, EMLINK, EISDIR or ESPIPE otherwise.
int checkReplaceable(Files& fs, const std::string& path);
// The folder DIR, a scratch folder of the program's own, removed with everything under it;
// a symbolic link in it goes as a name, what it names is never reached. 0, or the first
// errno met (the rest is still removed as far as it can be).
int removeTree(Files& fs, const std::string& dir);
// The folder DIR and any of its parents that are missing, made from the top down; 0 when
// DIR already is a folder (or a link to one), ENOTDIR when a name on the way is none.
int makeFolders(Files& fs, const std::string& dir);

// An open descriptor of FS that is closed when it goes (a close failure there is kept in
// closeError() for the code that cares, never thrown).
class FileHandle {
 public:
  explicit FileHandle(Files& fs, int fd = -1) : fs_(&fs), fd_(fd) {}
  ~FileHandle() { close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int fd() const { return fd_; }
  int* out() { return &fd_; }
  // 0 or the close's errno; nothing when already closed.
  int close();

 private:
  Files* fs_;
  int fd_;
};

// The fault double: every call goes to REAL, except the one a fault names, which fails with
// the fault's errno without reaching the file system. A fault names an operation, a text the
// path must contain (for calls on a descriptor, the path it was opened with) and which of
// the matching calls fails (1 = the first). A fault with an action runs it at that call
// instead and fails the call with what it answers (0: the call goes on), so a test can stop
// or kill the program, or wait, at a named point. Every call is kept in order as "op path".
class FaultyFiles : public Files {
 public:
  explicit FaultyFiles(Files& real = systemFiles()) : real_(real) {}

  struct Fault {
    FileOp op;
    std::string pathContains;
    int nth = 1;
    int err = 5;  // EIO
    std::function<int()> act = {};
  };
  void inject(Fault f);
  // How many faults struck.
  int struck() const;
  std::vector<std::string> calls() const;

  int openRead(const std::string& path, int& fd) override;
  int openWrite(const std::string& path, int& fd) override;
  int openCreate(const std::string& path, int& fd) override;
  int createNew(const std::string& path, int& fd) override;
  int openAppend(const std::string& path, int& fd) override;
  int readAt(int fd, int64_t off, void* buf, size_t len, size_t& got) override;
  int writeAt(int fd, int64_t off, const void* buf, size_t len) override;
  int truncate(int fd, int64_t len) override;
  int sync(int fd) override;
  int size(int fd, int64_t& bytes) override;
  int close(int fd) override;
  int rename(const std::string& from, const std::string& to) override;
  int link(const std::string& from, const std::string& to) override;
  int unlink(const std::string& path) override;
  int status(const std::string& path, struct stat& st) override;
  int list(const std::string& dir, std::vector<std::string>& names) override;
  int copy(int in, int out) override;
  int syncFolder(const std::string& dir) override;
  int removeFolder(const std::string& dir) override;
  int target(const std::string& path, struct stat& st) override;
  int makeTempFolder(std::string& templ) override;
  int makeFolder(const std::string& dir) override;
  int setMode(const std::string& path, mode_t mode) override;

 private:
  // 0, or the errno of the fault this call meets.
  int meet(FileOp op, const std::string& path);
  std::string pathOf(int fd);
  int opened(FileOp op, const std::string& path, int& fd, int (Files::*how)(const std::string&, int&));

  Files& real_;
  mutable std::mutex mu_;
  std::vector<Fault> faults_;
  std::vector<int> seen_;  // matching calls met so far, per fault
  int struck_ = 0;
  std::vector<std::string> calls_;
  std::unordered_map<int, std::string> paths_;
};

}  // namespace xb::sys
