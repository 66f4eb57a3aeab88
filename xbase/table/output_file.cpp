#include "xbase/table/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "xbase/core/error.h"
#include "xbase/table/path.h"

namespace xb {

namespace {

OutputSet* currentSet = nullptr;
OutputFault outputFault;

int injected(const std::string& target, std::string_view action) {
  return outputFault ? outputFault(target, action) : 0;
}

// The whole of BYTES to FD; errno of the failure, 0 when all went. A write that takes
// nothing without an error is a full disk.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Why PATH cannot take an output: a folder or anything else that is not a plain file under
// its name (a link only when LINKS_TOO). 0 when it is a plain file or missing.
int notPlainFile(const std::string& path, bool linksToo) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return 0;
  if (S_ISREG(st.st_mode)) return 0;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (S_ISLNK(st.st_mode)) return linksToo ? ELOOP : 0;
  return EINVAL;
}

}  // namespace

OutputFile::OutputFile(std::string target, std::string op)
    : target_(std::move(target)), temp_(target_ + std::string(kNewFileSuffix)), op_(std::move(op)) {
  // A rename cannot put a file where a folder stands: refused before the run writes.
  if (const int e = notPlainFile(target_, false)) throw outputCreateError(target_, e, op_);
  if (const int e = injected(target_, "create")) throw outputCreateError(target_, e, op_);
  ::unlink(temp_.c_str());  // an earlier program's, killed while writing
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) throw outputCreateError(target_, errno, op_);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!placed_) ::unlink(temp_.c_str());
}

void OutputFile::write(std::string_view bytes) {
  if (bytes.empty()) return;
  int e = injected(target_, "write");
  if (e == 0) e = writeAll(fd_, bytes);
  if (e != 0) throw outputWriteError(target_, e, op_);
}

void OutputFile::finish() {
  if (fd_ < 0) return;
  int e = injected(target_, "close");
  // On the disk before it replaces anything: a machine that stops after the rename finds
  // the new file whole.
  if (e == 0 && ::fsync(fd_) != 0 && errno != EINVAL) e = errno;
  const int closed = ::close(fd_);
  fd_ = -1;
  if (e != 0) throw outputWriteError(target_, e, op_);
  if (closed != 0) throw outputWriteError(target_, errno, op_);
}

void OutputFile::putInPlace() {
  finish();
  if (const int e = injected(target_, "rename")) throw outputWriteError(target_, e, op_);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) throw outputWriteError(target_, errno, op_);
  placed_ = true;
}

namespace {

std::string newName(const std::string& target) { return target + std::string(kNewFileSuffix); }
std::string oldName(const std::string& target) { return target + std::string(kOldFileSuffix); }

bool present(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The earlier text of the report at PATH copied into FILE, never read through a link; a
// missing report has none. errno of a failure, 0 when all went.
int copyEarlier(const std::string& path, OutputFile& file) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : errno;
  struct stat st;
  int e = 0;
  if (::fstat(fd, &st) != 0) e = errno;
  else if (!S_ISREG(st.st_mode)) e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  char buf[1 << 16];
  for (off_t left = st.st_size; e == 0 && left > 0;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno != EINTR) e = errno;
      continue;
    }
    if (n == 0) break;  // shorter than it was: what is there is the report
    file.write(std::string_view(buf, static_cast<size_t>(n)));
    left -= n;
  }
  ::close(fd);
  return e;
}

// The folder of PATH made durable after names in it changed. Best effort: a folder that
// cannot be synced (some network shares) still holds the names, the crash of the machine
// aside.
void syncFolder(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// One file of a set as its journal names it: R its temporary renamed onto TARGET, D TARGET
// removed; EXISTED: there was an earlier file (kept as a backup while the set goes in).
struct Entry {
  char kind = 'R';
  bool existed = false;
  std::string target;
};

// The journal: "xbset 1", the direction ("forward" while the renames run, "back" while
// failed ones are undone), then one line per entry: kind, 1 or 0 for EXISTED, a blank and
// the target.
std::string journalText(bool forward, const std::vector<Entry>& entries) {
  std::string t = "xbset 1\n";
  t += forward ? "forward\n" : "back\n";
  for (const Entry& e : entries) {
    t += e.kind;
    t += e.existed ? '1' : '0';
    t += ' ';
    t += e.target;
    t += '\n';
  }
  return t;
}

void writeJournal(const std::string& journal, bool forward, const std::vector<Entry>& entries) {
  const int e = injected(journal, "journal");
  if (e != 0) throw outputWriteError(journal, e);
  OutputFile file(journal);
  file.write(journalText(forward, entries));
  file.putInPlace();
  syncFolder(journal);
}

// A journal is a few lines per file of a set: anything larger is not one.
constexpr off_t kMaxJournal = 1 << 20;

// The journal at PATH read back; false when there is none. A damaged one is reported.
bool readJournal(const std::string& path, bool& forward, std::vector<Entry>& entries) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    throw fileOpenError(path, errno);
  }
  struct stat st;
  std::string text;
  int e = 0;
  if (::fstat(fd, &st) != 0) e = errno;
  else if (!S_ISREG(st.st_mode) || st.st_size > kMaxJournal) e = EINVAL;
  else text.resize(static_cast<size_t>(st.st_size));
  for (size_t got = 0; e == 0 && got < text.size();) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) e = n < 0 ? errno : EIO;
    else got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (e == EINVAL) throw corruption(path);
  if (e != 0) throw readError(path, e);
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t nl = text.find('\n', at);
    if (nl == std::string::npos) throw corruption(path);  // cut before its last line
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  if (lines.size() < 2 || lines[0] != "xbset 1" || (lines[1] != "forward" && lines[1] != "back"))
    throw corruption(path);
  forward = lines[1] == "forward";
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.size() < 4 || (l[0] != 'R' && l[0] != 'D') || (l[1] != '0' && l[1] != '1') || l[2] != ' ')
      throw corruption(path);
    entries.push_back({l[0], l[1] == '1', l.substr(3)});
  }
  return true;
}

// Errno of removing PATH; a name already gone is no failure.
int removeName(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

// ENTRY done: the temporary renamed onto the target, or the target removed.
int apply(const Entry& entry) {
  if (const int e = injected(entry.target, "rename")) return e;
  if (entry.kind == 'D') return removeName(entry.target);
  return ::rename(newName(entry.target).c_str(), entry.target.c_str()) == 0 ? 0 : errno;
}

// ENTRY undone: the earlier file back from its backup, or the new one removed when there
// was none. Done already (no backup left) counts as done.
int restore(const Entry& entry) {
  if (const int e = injected(entry.target, "restore")) return e;
  if (!entry.existed) return entry.kind == 'R' ? removeName(entry.target) : 0;
  const std::string backup = oldName(entry.target);
  if (!present(backup)) return 0;
  return ::rename(backup.c_str(), entry.target.c_str()) == 0 ? 0 : errno;
}

// The backups and the journal go: the set they kept is settled.
void settle(const std::string& journal, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) removeName(oldName(e.target));
  removeName(journal);
  syncFolder(journal);
}

}  // namespace

OutputSet::~OutputSet() {
  for (const std::string& t : adopted_) ::unlink(newName(t).c_str());
}

OutputFile* OutputSet::find(const std::string& target) {
  for (auto& f : files_)
    if (f->target() == target) return f.get();
  return nullptr;
}

OutputFile& OutputSet::create(std::string target, std::string op) {
  auto file = std::make_unique<OutputFile>(std::move(target), std::move(op));
  for (auto& f : files_) {
    if (f->target() == file->target()) {
      f = std::move(file);
      return *f;
    }
  }
  files_.push_back(std::move(file));
  return *files_.back();
}

void OutputSet::appendLater(std::string target, std::string text, std::string op) {
  if (OutputFile* f = find(target)) {
    f->write(text);
    return;
  }
  if (const int e = notPlainFile(target, true)) throw outputCreateError(target, e, op);
  if (const int e = injected(target, "append")) throw outputWriteError(target, e, op);
  OutputFile& file = create(target, op);
  if (const int e = copyEarlier(target, file)) throw outputCreateError(target, e, op);
  file.write(text);
}

std::string OutputSet::adopt(std::string target) {
  const std::string temp = newName(target);
  ::unlink(temp.c_str());  // an earlier program's, killed while writing
  std::erase(removed_, target);
  if (std::find(adopted_.begin(), adopted_.end(), target) == adopted_.end()) adopted_.push_back(std::move(target));
  return temp;
}

void OutputSet::removeWith(std::string target) {
  if (std::erase(adopted_, target) != 0) ::unlink(newName(target).c_str());
  if (std::find(removed_.begin(), removed_.end(), target) == removed_.end()) removed_.push_back(std::move(target));
}

void OutputSet::finish() {
  for (auto& f : files_) f->finish();
}

void OutputSet::putInPlace() {
  finish();
  std::vector<Entry> entries;
  for (auto& f : files_) entries.push_back({'R', present(f->target()), f->target()});
  for (const std::string& t : adopted_) {
    struct stat st;
    if (::lstat(newName(t).c_str(), &st) == 0 && S_ISREG(st.st_mode)) entries.push_back({'R', present(t), t});
    else if (present(t)) entries.push_back({'D', true, t});
  }
  for (const std::string& t : removed_)
    if (present(t)) entries.push_back({'D', true, t});
  auto done = [&] {
    files_.clear();
    adopted_.clear();
    removed_.clear();
  };
  // One file is replaced by one rename: there is no mix to guard against.
  if (entries.size() <= 1) {
    if (!entries.empty())
      if (const int e = apply(entries[0])) throw outputWriteError(entries[0].target, e);
    done();
    return;
  }
  const std::string journal(kSetJournal);
  // The journal holds a name per line: a name with a line break in it cannot be listed.
  for (const Entry& en : entries)
    if (en.target.find('\n') != std::string::npos) throw outputCreateError(en.target, EINVAL);
  writeJournal(journal, true, entries);
  // The earlier files are kept under a second name until the set is in place: a rename that
  // fails can then put back the ones done. One that cannot be kept stops here, nothing
  // replaced.
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& en = entries[i];
    if (!en.existed) continue;
    const std::string backup = oldName(en.target);
    removeName(backup);
    int e = injected(en.target, "backup");
    if (e == 0 && ::link(en.target.c_str(), backup.c_str()) != 0) e = errno;
    if (e != 0) {
      settle(journal, entries);
      throw outputWriteError(en.target, e);
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const int e = apply(entries[i]);
    if (e == 0) continue;
    // Back to the earlier set. A program killed while doing so leaves the journal saying
    // so, and the next start finishes putting the earlier files back.
    try {
      writeJournal(journal, false, entries);
    } catch (const Error&) {
      // The journal still says forward: a program killed now has the next start complete
      // the new set instead, which leaves the folder as whole.
    }
    int failed = 0;
    for (size_t j = 0; j < i; ++j)
      if (const int r = restore(entries[j]); r != 0 && failed == 0) failed = r;
    if (failed == 0) settle(journal, entries);
    throw outputWriteError(entries[i].target, e);
  }
  settle(journal, entries);
  done();
}

Interrupted finishInterruptedSet(const std::string& dir) {
  const std::string in = dir == "." ? std::string() : dir + "/";
  const std::string journal = in + std::string(kSetJournal);
  bool forward = true;
  std::vector<Entry> entries;
  if (!readJournal(journal, forward, entries)) return Interrupted::None;
  for (Entry& e : entries)
    if (!e.target.empty() && e.target[0] != '/') e.target = in + e.target;
  for (const Entry& e : entries) {
    int r = 0;
    if (forward) {
      // Renamed already when its temporary is gone.
      if (e.kind == 'D' || present(newName(e.target))) r = apply(e);
    } else {
      // Renamed already when its temporary is gone; otherwise the target is the earlier one.
      if (e.existed || !present(newName(e.target))) r = restore(e);
    }
    if (r != 0) throw outputWriteError(e.target, r);
  }
  for (const Entry& e : entries) removeName(newName(e.target));
  settle(journal, entries);
  return forward ? Interrupted::Finished : Interrupted::Undone;
}

OutputSet::Scope::Scope(OutputSet& set) : saved_(currentSet) { currentSet = &set; }
OutputSet::Scope::~Scope() { currentSet = saved_; }
OutputSet* OutputSet::current() { return currentSet; }

void writeWholeFile(std::string_view name, std::string_view text, const std::string& op) {
  std::string target = path::resolve(name);
  if (OutputSet* set = OutputSet::current()) {
    set->create(std::move(target), op).write(text);
    return;
  }
  OutputFile file(std::move(target), op);
  file.write(text);
  file.putInPlace();
}

void appendOutput(std::string_view name, std::string text, const std::string& op) {
  std::string target = path::resolve(name);
  if (OutputSet* set = OutputSet::current()) {
    set->appendLater(std::move(target), std::move(text), op);
    return;
  }
  OutputSet now;
  now.appendLater(std::move(target), std::move(text), op);
  now.putInPlace();
}

void removeStaleOutputs(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    auto endsWith = [&](std::string_view suffix) {
      return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
    };
    if (!endsWith(kNewFileSuffix) && !endsWith(kOldFileSuffix)) continue;
    const std::string p = dir + "/" + std::string(name);
    struct stat st;
    if (::lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(p.c_str());
  }
  ::closedir(d);
}

void setOutputFault(OutputFault fault) { outputFault = std::move(fault); }

}  // namespace xb
