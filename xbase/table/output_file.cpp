#include "xbase/table/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  const int e = injected(target_, "close");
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

OutputSet::~OutputSet() = default;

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
  if (const int e = notPlainFile(target, true)) throw outputCreateError(target, e, op);
  if (::access(target.c_str(), W_OK) != 0 && errno != ENOENT) throw outputCreateError(target, errno, op);
  appends_.push_back({std::move(target), std::move(text), std::move(op)});
}

void OutputSet::putInPlace() {
  for (auto& f : files_) f->finish();
  for (auto& f : files_) f->putInPlace();
  files_.clear();
}

void OutputSet::appendReports() {
  std::vector<Append> pending = std::move(appends_);
  appends_.clear();
  for (Append& a : pending) {
    const std::string& p = a.target;
    if (const int e = injected(p, "append")) throw outputWriteError(p, e, a.op);
    const int fd = ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw outputCreateError(p, errno, a.op);
    const int e = writeAll(fd, a.text);
    const int closed = ::close(fd);
    if (e != 0) throw outputWriteError(p, e, a.op);
    if (closed != 0) throw outputWriteError(p, errno, a.op);
  }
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
  now.appendReports();
}

void removeStaleOutputs(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name.size() <= kNewFileSuffix.size() ||
        name.substr(name.size() - kNewFileSuffix.size()) != kNewFileSuffix)
      continue;
    const std::string p = dir + "/" + std::string(name);
    struct stat st;
    if (::lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(p.c_str());
  }
  ::closedir(d);
}

void setOutputFault(OutputFault fault) { outputFault = std::move(fault); }

}  // namespace xb
