#include "xbase/table/output_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "xbase/core/error.h"
#include "xbase/platform/files.h"
#include "xbase/platform/platform.h"
#include "xbase/table/path.h"

namespace xb {

namespace {

OutputSet* currentSet = nullptr;

// Errno of removing PATH; a name already gone is no failure.
int removeName(const std::string& path) {
  const int e = files().unlink(path);
  return e == ENOENT ? 0 : e;
}

// Why the name PATH cannot take an output: anything but a plain file with one name there (a
// folder, a FIFO or device, a file with a second name, and a symbolic link unless
// LINK_REPLACED: the rename of a new file then replaces the link, never what it names).
// Replacing a file that has a second name would leave the other name with the earlier
// text, another file of the suite or one outside it. 0 when PATH is such a file or missing.
int unfitForOutput(const std::string& path, bool linkReplaced) {
  const int e = sys::checkReplaceable(files(), path);
  return e == ELOOP && linkReplaced ? 0 : e;
}

}  // namespace

OutputFile::OutputFile(std::string target, std::string op)
    : target_(std::move(target)), temp_(target_ + std::string(kNewFileSuffix)), op_(std::move(op)) {
  // Refused before the run writes anything: a rename cannot put a file where a folder
  // stands, and must not take a name another file shares.
  if (const int e = unfitForOutput(target_, true)) throw outputCreateError(target_, e, op_);
  // An earlier program's, killed while writing.
  if (const int e = removeName(temp_)) throw outputCreateError(target_, e, op_);
  if (const int e = files().createNew(temp_, fd_)) throw outputCreateError(target_, e, op_);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) files().close(fd_);  // the temporary is abandoned: its close loses nothing
  if (!placed_) files().unlink(temp_);  // one left behind goes at the next start
}

void OutputFile::write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (const int e = files().writeAt(fd_, -1, bytes.data(), bytes.size())) throw outputWriteError(target_, e, op_);
}

void OutputFile::finish() {
  if (fd_ < 0) return;
  // On the disk before it replaces anything: a machine that stops after the rename finds
  // the new file whole. A file system that cannot sync (EINVAL) keeps it as well as it can.
  int e = files().sync(fd_);
  if (e == EINVAL) e = 0;
  const int closed = files().close(fd_);
  fd_ = -1;
  if (e == 0) e = closed;
  if (e != 0) throw outputWriteError(target_, e, op_);
}

void OutputFile::putInPlace() {
  finish();
  if (const int e = files().rename(temp_, target_)) throw outputWriteError(target_, e, op_);
  placed_ = true;
}

namespace {

std::string newName(const std::string& target) { return target + std::string(kNewFileSuffix); }
std::string oldName(const std::string& target) { return target + std::string(kOldFileSuffix); }

bool present(const std::string& path) {
  struct stat st {};
  return files().status(path, st) == 0;
}

// The earlier text of the report at PATH copied into FILE (the caller has refused a link
// there); a missing report has none. errno of a failure, 0 when all went.
int copyEarlier(const std::string& path, OutputFile& file) {
  sys::FileHandle in(files());
  if (const int e = files().openRead(path, *in.out())) return e == ENOENT ? 0 : e;
  std::string buf(size_t(1) << 16, '\0');
  for (int64_t at = 0;;) {
    size_t got = 0;
    if (const int e = files().readAt(in.fd(), at, buf.data(), buf.size(), got)) return e;
    if (got == 0) break;  // what is there is the report, shorter than it was or not
    file.write(std::string_view(buf.data(), got));
    at += int64_t(got);
  }
  return in.close();
}

// The folder of PATH made durable after names in it changed. Best effort: a folder that
// cannot be synced (some network shares) still holds the names, the crash of the machine
// aside.
void syncFolder(const std::string& path) {
  const auto slash = path.rfind('/');
  files().syncFolder(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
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
  OutputFile file(journal);
  file.write(journalText(forward, entries));
  file.putInPlace();
  syncFolder(journal);
}

// A journal is a few lines per file of a set: anything larger is not one.
constexpr uint64_t kMaxJournal = 1 << 20;

// The journal at PATH read back; false when there is none. A damaged one is reported.
bool readJournal(const std::string& path, bool& forward, std::vector<Entry>& entries) {
  std::string text;
  struct stat st {};
  int e = files().status(path, st);
  if (e == ENOENT) return false;
  // Only the program writes it, as a plain file: a link or anything else there is no journal.
  if (e == 0 && !S_ISREG(st.st_mode)) throw corruption(path);
  if (e == 0) e = sys::readWhole(files(), path, kMaxJournal, text);
  if (e == ENOENT) return false;
  if (e == EFBIG || e == EISDIR || e == ESPIPE) throw corruption(path);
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

// ENTRY done: the temporary renamed onto the target, or the target removed.
int apply(const Entry& entry) {
  if (entry.kind == 'D') return removeName(entry.target);
  return files().rename(newName(entry.target), entry.target);
}

// ENTRY undone: the earlier file back from its backup, or the new one removed when there
// was none. Done already (no backup left) counts as done.
int restore(const Entry& entry) {
  if (!entry.existed) return entry.kind == 'R' ? removeName(entry.target) : 0;
  const std::string backup = oldName(entry.target);
  if (!present(backup)) return 0;
  return files().rename(backup, entry.target);
}

// The backups and the journal go: the set they kept is settled. One that cannot be removed
// harms nothing: the next start removes a backup left over, and finds a journal whose
// renames are all done.
void settle(const std::string& journal, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) removeName(oldName(e.target));
  removeName(journal);
  syncFolder(journal);
}

}  // namespace

OutputSet::~OutputSet() {
  for (const std::string& t : adopted_) files().unlink(newName(t));  // a leftover goes at the next start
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
  // Its earlier text is read, so no link of any kind is taken for it.
  if (const int e = unfitForOutput(target, false)) throw outputCreateError(target, e, op);
  OutputFile& file = create(target, op);
  if (const int e = copyEarlier(target, file)) throw outputCreateError(target, e, op);
  file.write(text);
}

std::string OutputSet::adopt(std::string target) {
  const std::string temp = newName(target);
  // An earlier program's, killed while writing; one that cannot go fails the other
  // program's exclusive create, which is then reported.
  removeName(temp);
  std::erase(removed_, target);
  if (std::find(adopted_.begin(), adopted_.end(), target) == adopted_.end()) adopted_.push_back(std::move(target));
  return temp;
}

void OutputSet::removeWith(std::string target) {
  if (std::erase(adopted_, target) != 0) removeName(newName(target));  // as in adopt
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
    struct stat st {};
    if (files().status(newName(t), st) == 0 && S_ISREG(st.st_mode)) entries.push_back({'R', present(t), t});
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
  // The journal holds a name per line: a name with a line break in it cannot be listed. A
  // name that came to be a folder, or to share its file with another name, since the run
  // began is refused now, before anything is replaced.
  for (const Entry& en : entries) {
    if (en.target.find('\n') != std::string::npos) throw outputCreateError(en.target, EINVAL);
    if (const int e = unfitForOutput(en.target, true)) throw outputCreateError(en.target, e);
  }
  writeJournal(journal, true, entries);
  // The earlier files are kept under a second name until the set is in place: a rename that
  // fails can then put back the ones done. One that cannot be kept stops here, nothing
  // replaced.
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& en = entries[i];
    if (!en.existed) continue;
    const std::string backup = oldName(en.target);
    int e = removeName(backup);
    if (e == 0) e = files().link(en.target, backup);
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
  std::vector<std::string> names;
  // A folder that cannot be listed keeps its leftovers: they harm nothing, and the run
  // meets the folder's fault where it matters.
  if (files().list(dir, names) != 0) return;
  for (const std::string& name : names) {
    auto endsWith = [&](std::string_view suffix) { return name.size() > suffix.size() && name.ends_with(suffix); };
    if (!endsWith(kNewFileSuffix) && !endsWith(kOldFileSuffix)) continue;
    const std::string p = dir + "/" + name;
    struct stat st {};
    // One that cannot go now is refused where its output is made again.
    if (files().status(p, st) == 0 && !S_ISDIR(st.st_mode)) files().unlink(p);
  }
}

}  // namespace xb
