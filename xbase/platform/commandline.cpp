#include "xbase/platform/commandline.h"

#include <fnmatch.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "xbase/core/error.h"
#include "xbase/core/text.h"
#include "xbase/platform/paths.h"
#include "xbase/platform/platform.h"

namespace fs = std::filesystem;

namespace xb {
namespace sys {
namespace {

bool is(const std::string& word, const char* name) { return upper(word) == name; }

// Takes a trailing "> nul" (or ">nul") off W; true when there was one.
bool takeNul(std::vector<std::string>& w) {
  if (w.size() >= 2 && w[w.size() - 2] == ">" && is(w.back(), "NUL")) {
    w.resize(w.size() - 2);
    return true;
  }
  if (!w.empty() && is(w.back(), ">NUL")) {
    w.pop_back();
    return true;
  }
  return false;
}

bool hasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The files that NAME (as the suite writes it, wildcards allowed in its last part) stands
// for, in name order. A name without wildcards stands for itself even when it is missing
// (the program then reports it); wildcards match without regard to case and only files.
std::vector<fs::path> expand(const std::string& name) {
  std::optional<fs::path> local = mapName(name);
  if (!local) return {};
  std::string pattern = local->filename().string();
  if (!hasWildcards(pattern)) return {*local};
  fs::path dir = local->parent_path();
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec) && !it->is_symlink(fec)) continue;
    std::string entry = it->path().filename().string();
    if (::fnmatch(pattern.c_str(), entry.c_str(), FNM_CASEFOLD) == 0)
      out.push_back(dir.empty() ? fs::path(entry) : dir / entry);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Moves the files that 7z left in STAGE into OUT, flat: an archive is downloaded data, so
// only plain files are taken (no links, no folders), each under a name that stays inside
// OUT and replaces a file of that name in any letter case, as on the suite's disks.
void settle(const fs::path& stage, const fs::path& out) {
  std::error_code ec;
  for (fs::directory_iterator it(stage, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    // A second name of a file elsewhere (a hard link some archive kinds can make) would
    // let a later write reach that file: only files of their own are taken.
    if (!it->is_regular_file(fec) || it->is_symlink(fec) || fs::hard_link_count(it->path(), fec) != 1)
      continue;
    std::string name = it->path().filename().string();
    if (!isSafeName(name)) continue;
    fs::path target = safeJoin(out, name);
    if (fs::is_directory(fs::symlink_status(target, fec))) continue;
    fs::rename(it->path(), target, fec);
  }
  fs::remove_all(stage, ec);
}

int unpack(Platform& p, const SuiteCommand& c) {
  std::optional<fs::path> out = c.outDir.empty() ? std::optional<fs::path>(fs::current_path())
                                                 : mapName(c.outDir);
  if (!out) return -1;  // a drive this machine does not map
  std::error_code ec;
  fs::create_directories(*out, ec);
  int rc = 0;
  for (const std::string& name : c.names) {
    std::vector<fs::path> archives = expand(name);
    if (archives.empty() && !hasWildcards(name)) rc = rc ? rc : -1;
    for (const fs::path& archive : archives) {
      // Each archive is unpacked into a private folder inside the target, then its files
      // are moved into the target: nothing the archive names lands anywhere else.
      std::string stage = (*out / ".xb7z-XXXXXX").string();
      if (!::mkdtemp(stage.data())) return -1;
      int r = p.programs().exec({"7z", "e", archive.string(), "-o" + stage, "-y"}, c.quiet);
      // What 7z leaves behind when it reports a failure (a member cut short, a 0-byte file
      // for one it could not read) must not replace a good table: nothing of a failed
      // archive reaches the target.
      if (r == 0) settle(stage, *out);
      else fs::remove_all(stage, ec);
      if (r != 0 && rc == 0) rc = r;
    }
  }
  return rc;
}

int remove(const SuiteCommand& c) {
  int rc = 0;
  for (const std::string& name : c.names) {
    for (const fs::path& f : expand(name)) {
      std::error_code ec;
      if (fs::is_directory(fs::symlink_status(f, ec))) continue;
      if (!fs::remove(f, ec) && ec) rc = 1;
    }
  }
  return rc;
}

}  // namespace

std::vector<std::string> commandWords(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) out.push_back(cur);
  return out;
}

std::optional<SuiteCommand> parseSuiteCommand(const std::string& line) {
  std::vector<std::string> w = commandWords(line);
  SuiteCommand c;
  c.quiet = takeNul(w);
  if (w.size() < 2) return std::nullopt;
  if (is(w[0], "START")) {
    // Only the form the suite uses: one address, handed over whole (query included).
    if (w.size() != 2 || w[1].find("://") == std::string::npos) return std::nullopt;
    c.kind = SuiteCommand::Kind::Start;
    c.names = {w[1]};
    return c;
  }
  if ((is(w[0], "7Z") || is(w[0], "7Z.EXE")) && is(w[1], "E")) {
    c.kind = SuiteCommand::Kind::Unpack;
    for (size_t i = 2; i < w.size(); ++i) {
      if (is(w[i], "-Y")) continue;
      if (w[i].size() > 2 && is(w[i].substr(0, 2), "-O")) {
        c.outDir = w[i].substr(2);
        continue;
      }
      if (w[i][0] == '-') return std::nullopt;  // a switch the suite does not use
      c.names.push_back(w[i]);
    }
    if (c.names.empty()) return std::nullopt;
    return c;
  }
  if (is(w[0], "DEL")) {
    c.kind = SuiteCommand::Kind::Delete;
    for (size_t i = 1; i < w.size(); ++i) {
      if (w[i][0] == '/') return std::nullopt;  // del's switches are not the suite's
      c.names.push_back(w[i]);
    }
    return c;
  }
  return std::nullopt;
}

}  // namespace sys

int Platform::command(const std::string& line) {
  std::optional<sys::SuiteCommand> c = sys::parseSuiteCommand(line);
  if (!c) return interpreter().run(line);
  switch (c->kind) {
    case sys::SuiteCommand::Kind::Start:
      return shell().open(c->names[0], {}) ? 0 : -1;
    case sys::SuiteCommand::Kind::Unpack:
      return sys::unpack(*this, *c);
    case sys::SuiteCommand::Kind::Delete:
      return sys::remove(*c);
  }
  return -1;
}

}  // namespace xb
