/*
 * The Files interface is carried out here over POSIX calls, each answering 0 or the errno that
 * stopped it, with every open passing through openChecked so that the header's rules on links,
 * second names and non-regular files hold for all callers. The free helpers (readWhole,
 * replaceWith, removeTree, makeFolders) reach the file system only through a Files reference, so a
 * FaultyFiles in its place sees and can fail each step. FaultyFiles forwards to another Files
 * after meet has logged the call and counted it against every injected fault under one mutex.
 * Calls on a descriptor find their path in paths_, which opened fills and close empties.
 */
#include "xbase/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace xb::sys {

// These texts are also the "op" in FaultyFiles's call log and the only names fileOpNamed accepts.
const char* fileOpName(FileOp op) {
  switch (op) {
    case FileOp::OpenRead: return "openRead";
    case FileOp::OpenWrite: return "openWrite";
    case FileOp::OpenCreate: return "openCreate";
    case FileOp::CreateNew: return "createNew";
    case FileOp::OpenAppend: return "openAppend";
    case FileOp::Read: return "read";
    case FileOp::Write: return "write";
    case FileOp::Truncate: return "truncate";
    case FileOp::Sync: return "sync";
    case FileOp::Size: return "size";
    case FileOp::Close: return "close";
    case FileOp::Rename: return "rename";
    case FileOp::Link: return "link";
    case FileOp::Unlink: return "unlink";
    case FileOp::Status: return "status";
    case FileOp::List: return "list";
    case FileOp::Copy: return "copy";
    case FileOp::SyncFolder: return "syncFolder";
    case FileOp::RemoveFolder: return "removeFolder";
    case FileOp::Target: return "target";
    case FileOp::MakeTempFolder: return "makeTempFolder";
    case FileOp::MakeFolder: return "makeFolder";
    case FileOp::SetMode: return "setMode";
  }
  // Reached only for a value outside the enum.
  return "?";
}

// Tries every value from 0 through SetMode, so it relies on the enum's members being numbered in
// order from 0 with SetMode last; a member added after SetMode would never be found. OP is left
// untouched when false is returned.
bool fileOpNamed(const std::string& name, FileOp& op) {
  for (int i = 0; i <= int(FileOp::SetMode); ++i) {
    if (name == fileOpName(FileOp(i))) {
      op = FileOp(i);
      return true;
    }
  }
  return false;
}

namespace {

// What a name that is no regular file answers: a folder is no file, anything else (a FIFO,
// a device, a socket) would make the program wait on it.
int notRegular(mode_t mode) { return S_ISDIR(mode) ? EISDIR : ESPIPE; }

// Opens PATH with FLAGS and holds it to the rules: never waiting on the open (O_NONBLOCK,
// cleared once the file is known to be a regular one), and for a file to write, no link
// followed at the last name and no second name.
int openChecked(const std::string& path, int flags, bool writes, int& fd) {
  fd = -1;
  // O_NOFOLLOW only for writers, so a read follows a link while a write through one fails with
  // ELOOP; mode 0666 matters only with O_CREAT and is reduced by the umask.
  int f = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | (writes ? O_NOFOLLOW : 0), 0666);
  // A FIFO without a reader, or a device without its hardware, answers a writer's open at
  // once with ENXIO: no file either way.
  if (f < 0) return errno == ENXIO ? ESPIPE : errno;
  // The checks run in order and stop at the first failure: fstat, then regular file (a folder
  // gives EISDIR, a FIFO ESPIPE), then one name for writers, and last O_NONBLOCK cleared so later
  // reads and writes block.
  struct stat st {};
  int err = 0;
  if (::fstat(f, &st) != 0) err = errno;
  else if (!S_ISREG(st.st_mode)) err = notRegular(st.st_mode);
  else if (writes && st.st_nlink != 1) err = EMLINK;
  else if (const int fl = ::fcntl(f, F_GETFL); fl < 0 || ::fcntl(f, F_SETFL, fl & ~O_NONBLOCK) != 0) err = errno;
  if (err != 0) {
    ::close(f);  // nothing was written through it; its close has nothing to report
    return err;
  }
  // FD is set only on success; on every error it stays -1.
  fd = f;
  return 0;
}

class SystemFiles : public Files {
 public:
  int openRead(const std::string& path, int& fd) override { return openChecked(path, O_RDONLY, false, fd); }
  int openWrite(const std::string& path, int& fd) override { return openChecked(path, O_RDWR, true, fd); }
  int openCreate(const std::string& path, int& fd) override {
    return openChecked(path, O_RDWR | O_CREAT, true, fd);
  }
  int createNew(const std::string& path, int& fd) override {
    return openChecked(path, O_RDWR | O_CREAT | O_EXCL, true, fd);
  }
  int openAppend(const std::string& path, int& fd) override {
    return openChecked(path, O_WRONLY | O_CREAT | O_APPEND, true, fd);
  }

  // With OFF < 0 it reads at and advances the descriptor's position; otherwise pread from OFF +
  // GOT, leaving the position alone. Short reads are looped over and EINTR retried, so GOT falls
  // short of LEN only at end of file.
  int readAt(int fd, int64_t off, void* buf, size_t len, size_t& got) override {
    got = 0;
    while (got < len) {
      const ssize_t n = off < 0 ? ::read(fd, static_cast<char*>(buf) + got, len - got)
                                : ::pread(fd, static_cast<char*>(buf) + got, len - got, off_t(off + int64_t(got)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) break;
      got += size_t(n);
    }
    return 0;
  }

  int writeAt(int fd, int64_t off, const void* buf, size_t len) override {
    size_t done = 0;
    while (done < len) {
      const char* p = static_cast<const char*>(buf) + done;
      const ssize_t n = off < 0 ? ::write(fd, p, len - done) : ::pwrite(fd, p, len - done, off_t(off + int64_t(done)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      // A write of nothing for a nonzero length is taken as EIO, which keeps the loop from
      // spinning.
      if (n == 0) return EIO;
      done += size_t(n);
    }
    return 0;
  }

  int truncate(int fd, int64_t len) override {
    while (::ftruncate(fd, off_t(len)) != 0)
      if (errno != EINTR) return errno;
    return 0;
  }

  // fdatasync makes the data and the size durable, not every piece of metadata.
  int sync(int fd) override { return ::fdatasync(fd) == 0 ? 0 : errno; }

  int size(int fd, int64_t& bytes) override {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    bytes = int64_t(st.st_size);
    return 0;
  }

  // EINTR counts as success because the descriptor is already gone.
  int close(int fd) override {
    // Linux frees the descriptor even when close reports an error: never repeated.
    if (::close(fd) != 0 && errno != EINTR) return errno;
    return 0;
  }

  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  int link(const std::string& from, const std::string& to) override {
    return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0 ? 0 : errno;
  }
  int unlink(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }
  int status(const std::string& path, struct stat& st) override {
    return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
  }

  // errno is cleared before each readdir so that 0 after the loop means the end, not an error; "."
  // and ".." are left out, and names read before an error stay in NAMES.
  int list(const std::string& dir, std::vector<std::string>& names) override {
    names.clear();
    DIR* d = ::opendir(dir.c_str());
    if (!d) return errno;
    errno = 0;
    while (dirent* e = ::readdir(d)) {
      const char* n = e->d_name;
      if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))) names.emplace_back(n);
      errno = 0;
    }
    const int err = errno;
    ::closedir(d);
    return err;
  }

  // Both offsets run from 0, whatever the descriptors' positions; copy_file_range moves at most 1
  // GiB per call and advances FROM and TO itself.
  int copy(int in, int out) override {
    // The kernel copies file to file; where it cannot (another file system, an old kernel)
    // the bytes go through a buffer.
    loff_t from = 0, to = 0;
    for (;;) {
      const ssize_t r = ::copy_file_range(in, &from, out, &to, size_t(1) << 30, 0);
      if (r > 0) continue;
      if (r == 0) return 0;
      if (errno == EINTR) continue;
      if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
      return errno;
    }
    // The buffer loop carries on from FROM and TO as the kernel left them, 1 MiB at a time, with
    // explicit offsets so neither position moves.
    std::vector<char> buf(size_t(1) << 20);
    for (;;) {
      size_t got = 0;
      if (int err = readAt(in, from, buf.data(), buf.size(), got)) return err;
      if (got == 0) return 0;
      if (int err = writeAt(out, to, buf.data(), got)) return err;
      from += loff_t(got);
      to += loff_t(got);
    }
  }

  // A folder is synced through a read-only descriptor on it.
  int syncFolder(const std::string& dir) override {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);  // read-only: its close has nothing to report
    return err;
  }

  int removeFolder(const std::string& dir) override { return ::rmdir(dir.c_str()) == 0 ? 0 : errno; }
  int target(const std::string& path, struct stat& st) override {
    return ::stat(path.c_str(), &st) == 0 ? 0 : errno;
  }
  int makeTempFolder(std::string& templ) override {
    // mkdtemp rewrites the trailing "XXXXXX" of TEMPL in place through data().
    return ::mkdtemp(templ.data()) != nullptr ? 0 : errno;
  }
  // 0777 is reduced by the umask.
  int makeFolder(const std::string& dir) override { return ::mkdir(dir.c_str(), 0777) == 0 ? 0 : errno; }
  int setMode(const std::string& path, mode_t mode) override {
    // Masking to 07777 keeps any file-type bits in MODE from being passed on.
    return ::fchmodat(AT_FDCWD, path.c_str(), mode & 07777, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
  }
};

// The temporary a replacement is written under: in the target's folder, so that the rename
// stays on one file system and is atomic.
std::string temporaryFor(const std::string& path) { return path + ".xbcopy"; }

// Steps in order: check PATH, create the temporary exclusively, fill it, sync it, close it, rename
// it onto PATH. Syncing before the rename keeps a crash from leaving PATH naming unwritten bytes,
// and a failed close counts as a failure. After an error the temporary is unlinked; once renamed
// it no longer exists, and the handle already closed makes its destructor do nothing.
template <class Fill>
int replaceUsing(Files& fs, const std::string& path, Fill fill) {
  if (int err = checkReplaceable(fs, path)) return err;
  const std::string tmp = temporaryFor(path);
  FileHandle out(fs);
  int err = fs.createNew(tmp, *out.out());
  if (err == EEXIST) {
    // Left by a run that was stopped, or planted: the name goes (a link, not what it names).
    if ((err = fs.unlink(tmp)) == 0) err = fs.createNew(tmp, *out.out());
  }
  if (err != 0) return err;
  err = fill(out.fd());
  if (err == 0) err = fs.sync(out.fd());
  const int closed = out.close();
  if (err == 0) err = closed;
  if (err == 0) err = fs.rename(tmp, path);
  if (err != 0) fs.unlink(tmp);  // a leftover temporary harms nothing; the first error is told
  return err;
}

}  // namespace

// One instance, made on the first call and shared by every caller.
Files& systemFiles() {
  static SystemFiles files;
  return files;
}

// fd_ is cleared before the close, so the destructor or a second call never closes the same number
// again, even when this close reports an error.
int FileHandle::close() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  fd_ = -1;
  return fs_->close(fd);
}

// The size is checked before any byte is read: with LIMIT 1000 a 1500-byte file gives EFBIG and
// OUT stays empty. A file grown after the fstat is read only up to its old size; the close's error
// is the last one reported, and an early return leaves the close to the handle's destructor.
int readWhole(Files& fs, const std::string& path, uint64_t limit, std::string& out) {
  out.clear();
  FileHandle in(fs);
  if (int err = fs.openRead(path, *in.out())) return err;
  int64_t bytes = 0;
  if (int err = fs.size(in.fd(), bytes)) return err;
  if (bytes < 0 || uint64_t(bytes) > limit) return EFBIG;
  out.resize(size_t(bytes));
  size_t got = 0;
  if (int err = fs.readAt(in.fd(), 0, out.data(), out.size(), got)) return err;
  out.resize(got);  // a file cut while it was read is read as it now is
  return in.close();
}

// status is lstat, so a link is seen as a link (ELOOP) and never by what it names; a missing PATH
// is fine because the replacement creates it.
int checkReplaceable(Files& fs, const std::string& path) {
  struct stat st {};
  const int err = fs.status(path, st);
  if (err == ENOENT) return 0;
  if (err != 0) return err;
  if (S_ISLNK(st.st_mode)) return ELOOP;
  if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
  if (st.st_nlink != 1) return EMLINK;
  return 0;
}

// Entries are looked at with lstat, so a link to a folder is unlinked, not descended into. The
// first error other than ENOENT (an entry already gone) is kept while the rest go on: an entry
// refused with EACCES still lets the others go, the rmdir then fails with ENOTEMPTY, and EACCES is
// returned.
int removeTree(Files& fs, const std::string& dir) {
  std::vector<std::string> names;
  int first = fs.list(dir, names);
  for (const std::string& name : names) {
    const std::string p = dir + "/" + name;
    struct stat st {};
    int err = fs.status(p, st);
    if (err == 0) err = S_ISDIR(st.st_mode) ? removeTree(fs, p) : fs.unlink(p);
    if (first == 0 && err != ENOENT) first = err;
  }
  const int err = fs.removeFolder(dir);
  return first != 0 ? first : err;
}

// "a/b" gives parts "a" then "a/b"; "a/" gives "a" then "a/", which is skipped, as is "/" alone. A
// failed makeFolder is accepted when target (a link followed) finds a folder there.
int makeFolders(Files& fs, const std::string& dir) {
  if (dir.empty()) return ENOENT;
  // Each leading part in turn ("a", "a/b", ...); a part that cannot be made is fine when it
  // already is a folder, whatever the reason it could not be made (taken, read-only, not ours).
  for (size_t end = 0; end != std::string::npos;) {
    end = dir.find('/', end + 1);
    const std::string part = dir.substr(0, end);
    if (part.empty() || part.back() == '/') continue;  // the root, or a doubled slash
    if (int err = fs.makeFolder(part)) {
      struct stat st {};
      if (fs.target(part, st) != 0) return err;
      if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    }
  }
  return 0;
}

int replaceWith(Files& fs, const std::string& path, int src) {
  return replaceUsing(fs, path, [&](int out) { return fs.copy(src, out); });
}

// Written from offset 0; empty DATA leaves PATH an empty file.
int replaceWithBytes(Files& fs, const std::string& path, const std::string& data) {
  return replaceUsing(fs, path, [&](int out) { return fs.writeAt(out, 0, data.data(), data.size()); });
}

// ---- the fault double -----------------------------------------------------------------------

void FaultyFiles::inject(Fault f) {
  // seen_ is kept at the same index as faults_.
  std::lock_guard<std::mutex> g(mu_);
  faults_.push_back(std::move(f));
  seen_.push_back(0);
}

int FaultyFiles::struck() const {
  std::lock_guard<std::mutex> g(mu_);
  return struck_;
}

std::vector<std::string> FaultyFiles::calls() const {
  std::lock_guard<std::mutex> g(mu_);
  return calls_;
}

// Every call is logged, fault or not. Each matching fault counts every match, but at most one
// strikes per call: the first in injection order to reach its nth. Two Write faults with nth 2
// both reach it on the second write, the first strikes, and the second, now past its nth, never
// will.
int FaultyFiles::meet(FileOp op, const std::string& path) {
  std::function<int()> act;
  int err = 0;
  {
    std::lock_guard<std::mutex> g(mu_);
    calls_.push_back(std::string(fileOpName(op)) + " " + path);
    for (size_t i = 0; i < faults_.size(); ++i) {
      const Fault& f = faults_[i];
      if (f.op != op || path.find(f.pathContains) == std::string::npos) continue;
      if (++seen_[i] == f.nth && err == 0 && !act) {
        ++struck_;
        if (f.act) act = f.act;
        else err = f.err;
      }
    }
  }
  // Run outside the lock: an action may wait, or call back into the file layer.
  return act ? act() : err;
}

std::string FaultyFiles::pathOf(int fd) {
  std::lock_guard<std::mutex> g(mu_);
  auto it = paths_.find(fd);
  return it == paths_.end() ? std::string() : it->second;
}

// The fault is met before the real open, so a struck fault means nothing was opened; the path is
// recorded by descriptor number only on success.
int FaultyFiles::opened(FileOp op, const std::string& path, int& fd,
                        int (Files::*how)(const std::string&, int&)) {
  fd = -1;
  if (int err = meet(op, path)) return err;
  const int err = (real_.*how)(path, fd);
  if (err == 0) {
    std::lock_guard<std::mutex> g(mu_);
    paths_[fd] = path;
  }
  return err;
}

int FaultyFiles::openRead(const std::string& p, int& fd) { return opened(FileOp::OpenRead, p, fd, &Files::openRead); }
int FaultyFiles::openWrite(const std::string& p, int& fd) { return opened(FileOp::OpenWrite, p, fd, &Files::openWrite); }
int FaultyFiles::openCreate(const std::string& p, int& fd) {
  return opened(FileOp::OpenCreate, p, fd, &Files::openCreate);
}
int FaultyFiles::createNew(const std::string& p, int& fd) { return opened(FileOp::CreateNew, p, fd, &Files::createNew); }
int FaultyFiles::openAppend(const std::string& p, int& fd) {
  return opened(FileOp::OpenAppend, p, fd, &Files::openAppend);
}

// GOT is cleared first so a failed call reports nothing read.
int FaultyFiles::readAt(int fd, int64_t off, void* buf, size_t len, size_t& got) {
  got = 0;
  if (int err = meet(FileOp::Read, pathOf(fd))) return err;
  return real_.readAt(fd, off, buf, len, got);
}
int FaultyFiles::writeAt(int fd, int64_t off, const void* buf, size_t len) {
  if (int err = meet(FileOp::Write, pathOf(fd))) return err;
  return real_.writeAt(fd, off, buf, len);
}
int FaultyFiles::truncate(int fd, int64_t len) {
  if (int err = meet(FileOp::Truncate, pathOf(fd))) return err;
  return real_.truncate(fd, len);
}
int FaultyFiles::sync(int fd) {
  if (int err = meet(FileOp::Sync, pathOf(fd))) return err;
  return real_.sync(fd);
}
int FaultyFiles::size(int fd, int64_t& bytes) {
  if (int err = meet(FileOp::Size, pathOf(fd))) return err;
  return real_.size(fd, bytes);
}
// Unlike the other calls, a struck fault does not skip the real close: the path is forgotten and
// the descriptor closed anyway, and the fault's errno is reported over the real one.
int FaultyFiles::close(int fd) {
  const int fault = meet(FileOp::Close, pathOf(fd));
  {
    std::lock_guard<std::mutex> g(mu_);
    paths_.erase(fd);
  }
  const int err = real_.close(fd);  // the descriptor goes whatever the answer
  return fault ? fault : err;
}
int FaultyFiles::rename(const std::string& from, const std::string& to) {
  // Both names are in the logged path, so pathContains can match either.
  if (int err = meet(FileOp::Rename, from + " -> " + to)) return err;
  return real_.rename(from, to);
}
int FaultyFiles::link(const std::string& from, const std::string& to) {
  if (int err = meet(FileOp::Link, from + " -> " + to)) return err;
  return real_.link(from, to);
}
int FaultyFiles::unlink(const std::string& path) {
  if (int err = meet(FileOp::Unlink, path)) return err;
  return real_.unlink(path);
}
int FaultyFiles::status(const std::string& path, struct stat& st) {
  if (int err = meet(FileOp::Status, path)) return err;
  return real_.status(path, st);
}
int FaultyFiles::list(const std::string& dir, std::vector<std::string>& names) {
  // NAMES is cleared even when a fault stops the call.
  names.clear();
  if (int err = meet(FileOp::List, dir)) return err;
  return real_.list(dir, names);
}
int FaultyFiles::syncFolder(const std::string& dir) {
  if (int err = meet(FileOp::SyncFolder, dir)) return err;
  return real_.syncFolder(dir);
}
int FaultyFiles::removeFolder(const std::string& dir) {
  if (int err = meet(FileOp::RemoveFolder, dir)) return err;
  return real_.removeFolder(dir);
}

int FaultyFiles::target(const std::string& path, struct stat& st) {
  if (int err = meet(FileOp::Target, path)) return err;
  return real_.target(path, st);
}

int FaultyFiles::makeTempFolder(std::string& templ) {
  if (int err = meet(FileOp::MakeTempFolder, templ)) return err;
  return real_.makeTempFolder(templ);
}
int FaultyFiles::makeFolder(const std::string& dir) {
  if (int err = meet(FileOp::MakeFolder, dir)) return err;
  return real_.makeFolder(dir);
}
int FaultyFiles::setMode(const std::string& path, mode_t mode) {
  if (int err = meet(FileOp::SetMode, path)) return err;
  return real_.setMode(path, mode);
}
int FaultyFiles::copy(int in, int out) {
  // The path matched is both descriptors' opened paths joined by " -> ".
  if (int err = meet(FileOp::Copy, pathOf(in) + " -> " + pathOf(out))) return err;
  return real_.copy(in, out);
}

}  // namespace xb::sys
