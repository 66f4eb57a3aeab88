/*
 * Turns names as a program writes them into paths of this machine. resolve is the centre: it
 * converts separators, adds the default extension, prefixes SET DEFAULT to a relative name, maps
 * roots and drives through the platform layer, and then prefers a file that exists in another
 * letter case. dataFile and configuredFile pass a trimmed name through the platform's checks
 * before resolving it, and safeJoin checks a name before joining it. The small helpers split on
 * '/' only, so they expect a name that has already been through slashes.
 */
#include "xbase/table/path.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/platform/paths.h"
#include "xbase/platform/platform.h"

namespace xb::path {

namespace {

// True when the file layer's target call returns 0 for P; the stat it fills is discarded.
bool statOk(const std::string& p) {
  struct stat st;
  return files().target(p, st) == 0;
}

}  // namespace

bool exists(const std::string& p) { return statOk(p); }

std::string_view fileName(std::string_view p) {
  auto s = p.rfind('/');
  return s == std::string_view::npos ? p : p.substr(s + 1);
}

std::string_view dirName(std::string_view p) {
  auto s = p.rfind('/');
  return s == std::string_view::npos ? std::string_view{} : p.substr(0, s + 1);
}

// A dot at position 0 of the file name is not an extension: "a.dbf" and "a.b.c" have one, ".xbold"
// does not.
bool hasExtension(std::string_view name) {
  return fileName(name).find('.') != std::string_view::npos &&
         fileName(name).find_last_of('.') != 0;
}

std::string baseName(std::string_view p) {
  std::string_view f = fileName(p);
  auto dot = f.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? f : f.substr(0, dot));
}

std::string replaceExtension(std::string_view p, std::string_view ext) {
  std::string_view f = fileName(p);
  auto dot = f.rfind('.');
  // Keeps the directory part and the file name up to its last dot. For "dir/x.dbf" with ".cdx": 9
  // - 5 + 1 = 5, so the result is "dir/x.cdx". A name with no dot, or one whose only dot leads,
  // keeps the whole name and gains ext.
  size_t keep = p.size() - f.size() + (dot == std::string_view::npos || dot == 0 ? f.size() : dot);
  return std::string(p.substr(0, keep)) + std::string(ext);
}

// The component matching lives with the platform's file names (one rule for the whole
// program); here only the answer differs: nothing when the file does not exist.
std::string findCaseBlind(const std::string& p) {
  if (p.empty()) return {};
  // An exact match is returned without the case-blind search.
  if (statOk(p)) return p;
  std::string out = sys::resolveCaseBlind(p).string();
  // The case-blind answer counts only if it names something that exists.
  return statOk(out) ? out : std::string{};
}

using sys::hasDrive;
using sys::slashes;

bool isBare(std::string_view name) {
  return name.find_first_of("/\\") == std::string_view::npos && !hasDrive(name);
}

std::string resolve(std::string_view name, std::string_view defaultExt) {
  std::string p = slashes(rtrimView(name));
  // The extension is checked after slashes, so a dot in a backslash-separated folder does not
  // count: "\A.B\X" gains ".dbf".
  if (!defaultExt.empty() && !hasExtension(p)) p += defaultExt;
  if (!p.empty() && p[0] != '/' && !hasDrive(p)) {
    const std::string& def = rt().set.defaultDir;
    // A '/' joins the two parts unless SET DEFAULT already ends in a separator.
    if (!def.empty()) p = def + (def.back() == '/' || def.back() == '\\' ? "" : "/") + p;
  }
  // "\PLG\..." and the mapped drives become this machine's directories.
  std::optional<std::filesystem::path> local = sys::mapName(p);
  if (!local) {
    // A drive that no setting maps: the file is not here (the path is not found).
    std::string asWritten(rtrimView(name));
    if (!defaultExt.empty() && !hasExtension(slashes(asWritten))) asWritten += defaultExt;
    throw openError(1001, asWritten, 3);
  }
  std::string q = local->string();
  std::string found = findCaseBlind(q);
  // When nothing exists, the composed path is returned so the file can be created under it.
  return found.empty() ? q : found;
}

std::optional<std::string> dataFile(std::string_view name, std::string_view defaultExt) {
  std::string_view n = alltrimView(name);
  // The name is trimmed at both ends here, whereas resolve trims only the right.
  if (!sys::mapDataName(n)) return std::nullopt;
  return resolve(n, defaultExt);
}

std::optional<std::string> configuredFile(std::string_view name, std::string_view defaultExt) {
  std::string_view n = alltrimView(name);
  if (!sys::mapConfiguredName(n)) return std::nullopt;
  return resolve(n, defaultExt);
}

std::string safeJoin(const std::string& dir, std::string_view name) {
  std::string n(alltrimView(name));
  // The check runs before backslashes are converted, on the trimmed name.
  if (!sys::isSafeName(n)) throw invalidFileName(n);
  n = slashes(n);
  // An empty DIR returns the name alone.
  if (dir.empty()) return n;
  return dir + (dir.back() == '/' ? "" : "/") + n;
}

}  // namespace xb::path
