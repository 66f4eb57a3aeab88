#include "xbase/platform/commandline.h"

#include <fnmatch.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "xbase/core/error.h"
#include "xbase/core/stop.h"
#include "xbase/core/text.h"
#include "xbase/platform/files.h"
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
  const fs::path from = dir.empty() ? fs::path(".") : dir;
  Files& layer = xb::files();
  std::vector<std::string> entries;
  layer.list(from.string(), entries);  // a folder that cannot be read matches nothing
  std::vector<fs::path> out;
  for (const std::string& entry : entries) {
    struct stat st {};
    if (layer.status((from / entry).string(), st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) continue;
    if (::fnmatch(pattern.c_str(), entry.c_str(), FNM_CASEFOLD) == 0)
      out.push_back(dir.empty() ? fs::path(entry) : dir / entry);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The status of an archive refused before or after 7z ran (too big once unpacked, or
// carrying a program): 7z's own for an archive it cannot unpack.
constexpr int kRefused = 2;

// An archive may unpack to no more than twenty times its own size, and at least 64 MB
// (small archives of blank-padded tables pack tighter than that), at most 2 GB: a price
// archive or a registry is a few tables, and a bigger output is an archive made to fill
// the disk.
std::uintmax_t unpackLimit(std::uintmax_t archiveSize) {
  constexpr std::uintmax_t kFloor = std::uintmax_t{64} << 20, kCeiling = std::uintmax_t{2} << 30;
  if (archiveSize >= kCeiling / 20) return kCeiling;
  return std::max(kFloor, 20 * archiveSize);
}

// The bytes of the plain files under DIR (what 7z has written so far), in its folders as
// well; a link is never followed. A name gone while it was looked at counts nothing.
std::uintmax_t bytesUnder(Files& layer, const std::string& dir) {
  std::uintmax_t total = 0;
  std::vector<std::string> names;
  layer.list(dir, names);
  for (const std::string& name : names) {
    const std::string p = dir + "/" + name;
    struct stat st {};
    if (layer.status(p, st) != 0) continue;
    if (S_ISDIR(st.st_mode)) total += bytesUnder(layer, p);
    else if (S_ISREG(st.st_mode)) total += std::uintmax_t(st.st_size);
  }
  return total;
}

// The sum of the member sizes 7z lists for ARCHIVE ("Size = N" of "7z l -slt"), listed into
// a file in STAGE; nothing when 7z cannot list it. A listing can lie: the unpack is watched
// as well.
std::optional<std::uintmax_t> listedBytes(Platform& p, const fs::path& archive, const fs::path& stage) {
  const fs::path listing = stage / "7z-list.txt";
  const int r = p.programs().exec({"7z", "l", "-slt", archive.string()}, {.quiet = true, .output = listing.string(), .keepGoing = {}});
  std::optional<std::uintmax_t> total;
  std::string text;
  // A few lines per member: a listing beyond this is no archive's the suite downloads.
  constexpr uint64_t kMaxListing = uint64_t(64) << 20;
  // No listing at all lists nothing: the unpack is watched all the same.
  if (const int e = r == 0 ? readWhole(p.files(), listing.string(), kMaxListing, text) : -1; e == 0 || e == ENOENT) {
    total = 0;
    for (size_t at = 0; total && at < text.size();) {
      size_t nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      const std::string_view line(text.data() + at, nl - at);
      at = nl + 1;
      if (line.rfind("Size = ", 0) != 0) continue;
      std::string_view digits(line);
      digits.remove_prefix(7);
      if (!digits.empty() && digits.back() == '\r') digits.remove_suffix(1);
      std::uintmax_t size = 0;
      const auto [ptr, err] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
      if (err != std::errc() || ptr != digits.data() + digits.size() || size > UINTMAX_MAX - *total)
        total.reset();  // a size no archive member has
      else
        *total += size;
    }
  }
  if (const int e = p.files().unlink(listing.string()); e != 0 && e != ENOENT) return std::nullopt;
  return total;
}

// The programs the suite starts by name, and its own: a downloaded archive never carries
// them, and a file of that name in a folder on PATH (an empty entry is the working
// directory) would be run in their place.
bool namedLikeProgram(const std::string& name) {
  const std::string stem = upper(name.substr(0, name.find('.')));
  for (const char* program : {"PLANCON", "7Z", "ARTMANT32", "TOLVO", "TROVA__X"})
    if (stem == program) return true;
  return false;
}

// Moves the files that 7z left in STAGE into OUT, flat: an archive is downloaded data, so
// only plain files are taken (no links, no folders), each under a name that stays inside
// OUT and replaces a file of that name in any letter case, as on the suite's disks, and
// none keeps an execute bit. An archive that carries a program settles nothing. False when
// the archive was refused or a file could not be moved.
bool settle(Files& layer, const fs::path& stage, const fs::path& out) {
  struct Found {
    std::string name;
    mode_t mode;
  };
  std::vector<Found> files;
  std::vector<std::string> names;
  if (layer.list(stage.string(), names) != 0) return false;
  for (const std::string& name : names) {
    struct stat st {};
    // A second name of a file elsewhere (a hard link some archive kinds can make) would
    // let a later write reach that file: only files of their own are taken.
    if (layer.status((stage / name).string(), st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) continue;
    if (namedLikeProgram(name)) return false;
    if (isSafeName(name)) files.push_back({name, st.st_mode});
  }
  bool ok = true;
  for (const Found& file : files) {
    const std::string from = (stage / file.name).string();
    fs::path target = safeJoin(out, file.name);
    struct stat st {};
    if (layer.status(target.string(), st) == 0 && S_ISDIR(st.st_mode)) continue;
    const mode_t kept = file.mode & 07777 & ~mode_t(S_IXUSR | S_IXGRP | S_IXOTH | S_ISUID | S_ISGID | S_ISVTX);
    if (layer.setMode(from, kept) != 0 || layer.rename(from, target.string()) != 0) ok = false;
  }
  return ok;
}

// Unpacks ARCHIVE through STAGE (a private folder inside OUT) into OUT and returns the
// status: 7z's, or kRefused for an archive whose listed or unpacked size passes the limit
// or that carries a program, -1 for a file that could not be settled. A refused or failed
// archive settles nothing.
int unpackOne(Platform& p, const fs::path& archive, const fs::path& stage, const fs::path& out, bool quiet) {
  // The archive is only read (by 7z, which follows a link to it).
  struct stat st {};
  if (p.files().target(archive.string(), st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const std::uintmax_t limit = unpackLimit(std::uintmax_t(st.st_size));
  const std::optional<std::uintmax_t> listed = listedBytes(p, archive, stage);
  if (!listed) return kRefused;
  if (*listed > limit) return kRefused;
  // A stop asked meanwhile ends 7z as well: the program stops at its next safe point with
  // nothing of this archive settled.
  bool tooBig = false;
  const int r = p.programs().exec({"7z", "e", archive.string(), "-o" + stage.string(), "-y"},
                                  {.quiet = quiet, .output = {}, .keepGoing = [&] {
                                     tooBig = bytesUnder(p.files(), stage.string()) > limit;
                                     return !tooBig && stopSignal() == 0;
                                   }});
  // What 7z leaves behind when it reports a failure (a member cut short, a 0-byte file
  // for one it could not read) must not replace a good table: nothing of a failed
  // archive reaches the target.
  if (tooBig || bytesUnder(p.files(), stage.string()) > limit) return kRefused;
  if (stopSignal() != 0) return -1;
  if (r != 0) return r;
  return settle(p.files(), stage, out) ? 0 : kRefused;
}

int unpack(Platform& p, const SuiteCommand& c) {
  std::optional<fs::path> out = c.outDir.empty() ? std::optional<fs::path>(fs::current_path())
                                                 : mapName(c.outDir);
  if (!out) return -1;  // a drive this machine does not map
  // A target that cannot be made is told when the stage cannot be made in it.
  makeFolders(p.files(), out->string());
  int rc = 0;
  for (const std::string& name : c.names) {
    std::vector<fs::path> archives = expand(name);
    if (archives.empty() && !hasWildcards(name)) rc = rc ? rc : -1;
    for (const fs::path& archive : archives) {
      // Each archive is unpacked into a private folder inside the target, then its files
      // are moved into the target: nothing the archive names lands anywhere else.
      std::string stage = (*out / ".xb7z-XXXXXX").string();
      if (p.files().makeTempFolder(stage) != 0) return -1;
      int r = unpackOne(p, archive, stage, *out, c.quiet);
      if (removeTree(p.files(), stage) != 0 && r == 0) r = -1;
      if (r != 0 && rc == 0) rc = r;
    }
  }
  return rc;
}

int remove(const SuiteCommand& c) {
  int rc = 0;
  for (const std::string& name : c.names) {
    for (const fs::path& f : expand(name)) {
      struct stat st {};
      if (xb::files().status(f.string(), st) == 0 && S_ISDIR(st.st_mode)) continue;
      if (const int e = xb::files().unlink(f.string()); e != 0 && e != ENOENT) rc = 1;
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
