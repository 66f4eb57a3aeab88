#include "xbase/platform/paths.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "xbase/core/error.h"
#include "xbase/core/text.h"
#include "xbase/platform/files.h"
#include "xbase/platform/platform.h"

namespace fs = std::filesystem;

namespace xb::sys {
namespace {

constexpr const char* DefaultRoot = "/var/lib/pelago/PLG";

// "/PLG" or "/PLG/...", in any case (backslashes already made slashes).
bool underPlg(std::string_view s) {
  if (s.size() < 4 || s[0] != '/') return false;
  return upper(s.substr(1, 3)) == "PLG" && (s.size() == 4 || s[4] == '/');
}

// Wildcards and control bytes never belong to the name of one file.
bool oddBytes(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F || c == '*' || c == '?') return true;
  return false;
}

bool climbs(const std::string& slashed) {
  for (const auto& part : fs::path(slashed))
    if (part == "..") return true;
  return false;
}

// The entry of DIR whose name equals NAME ignoring case; an exact match wins.
std::string matchEntry(const fs::path& dir, const std::string& name) {
  Files& files = xb::files();
  struct stat st {};
  if (files.target((dir / name).string(), st) == 0) return name;
  std::string want = upper(name);
  std::vector<std::string> entries;
  files.list(dir.string(), entries);  // an unreadable folder matches nothing: NAME stays as given
  for (const std::string& entry : entries)
    if (upper(entry) == want) return entry;
  return name;
}

// REST's components below BASE, each matched case-blind.
fs::path below(const fs::path& base, std::string_view rest) {
  fs::path out = base;
  for (const auto& part : fs::path(std::string(rest))) {
    std::string name = part.string();
    if (name.empty() || name == "." || name == "/") continue;
    out /= matchEntry(out, name);
  }
  return out;
}

}  // namespace

std::string slashes(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool hasDrive(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' &&
         ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

fs::path dataRoot() {
  const char* env = std::getenv("PLG_ROOT");
  return fs::path(env && *env ? env : DefaultRoot);
}

std::optional<fs::path> driveRoot(char letter) {
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return std::nullopt;
  std::string var = "XB_DRIVE_";
  var += static_cast<char>(letter & ~0x20);
  const char* env = std::getenv(var.c_str());
  if (!env || !*env) return std::nullopt;
  return fs::path(env);
}

fs::path resolveCaseBlind(const fs::path& path) {
  fs::path out = path.root_path();
  for (const auto& part : path.relative_path()) {
    std::string name = part.string();
    if (name.empty() || name == "." || name == "..") {
      out /= part;
      continue;
    }
    out /= matchEntry(out.empty() ? fs::path(".") : out, name);
  }
  // A relative input keeps its relative form.
  if (path.is_relative() && !out.empty() && out.begin()->string() == ".") out = out.lexically_relative(".");
  return out;
}

std::optional<fs::path> mapName(std::string_view systemPath) {
  std::string s = slashes(systemPath);
  if (hasDrive(s)) {
    std::string rest = s.substr(2);
    // A drive that this machine maps is that directory, "\PLG\" on it included.
    if (auto root = driveRoot(s[0])) return below(*root, rest);
    // "\PLG\..." names the suite's data root, whatever the drive.
    if (underPlg(rest)) return below(dataRoot(), std::string_view(rest).substr(4));
    return std::nullopt;
  }
  if (underPlg(s)) return below(dataRoot(), std::string_view(s).substr(4));
  return resolveCaseBlind(fs::path(s));
}

std::optional<fs::path> mapDataName(std::string_view name) {
  if (alltrimView(name).empty() || oddBytes(name)) return std::nullopt;
  std::string s = slashes(name);
  if (climbs(s)) return std::nullopt;
  // A rooted name from the data is on the current drive, which this machine does not
  // have: only the data root stands for a place there.
  if (s[0] == '/' && !underPlg(s)) return std::nullopt;
  return mapName(s);
}

std::optional<fs::path> mapConfiguredName(std::string_view name) {
  if (alltrimView(name).empty() || oddBytes(name)) return std::nullopt;
  return mapName(name);
}

fs::path localPath(std::string_view systemPath) { return mapName(systemPath).value_or(fs::path()); }

bool isSafeName(std::string_view name) {
  std::string s = slashes(name);
  if (alltrimView(s).empty() || s[0] == '/' || hasDrive(s) || oddBytes(s)) return false;
  return !climbs(s);
}

fs::path safeJoin(const fs::path& dir, std::string_view name) {
  if (!isSafeName(name))
    throw invalidFileName(std::string(name));
  return below(dir, slashes(name));
}

}  // namespace xb::sys
