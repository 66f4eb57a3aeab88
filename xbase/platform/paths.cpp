#include "xbase/platform/paths.h"

#include <cstdlib>
#include <system_error>

#include "xbase/core/error.h"
#include "xbase/core/text.h"

namespace fs = std::filesystem;

namespace xb::sys {
namespace {

constexpr const char* DefaultRoot = "/var/lib/pelago/PLG";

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

// The entry of DIR whose name equals NAME ignoring case; an exact match wins.
std::string matchEntry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  if (fs::exists(dir / name, ec)) return name;
  std::string want = upper(name);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (upper(entry) == want) return entry;
  }
  return name;
}

}  // namespace

fs::path dataRoot() {
  const char* env = std::getenv("PLG_ROOT");
  return fs::path(env && *env ? env : DefaultRoot);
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

fs::path localPath(std::string_view systemPath) {
  std::string s = slashes(systemPath);
  if (hasDrive(s)) s.erase(0, 2);
  // "\PLG\..." names the suite's data root, whatever the drive.
  std::string head = upper(s.substr(0, 5));
  if (head == "/PLG/" || upper(s) == "/PLG") {
    fs::path rest = s.size() > 5 ? fs::path(s.substr(5)) : fs::path();
    fs::path root = dataRoot();
    fs::path out = root;
    for (const auto& part : rest) {
      if (part.empty()) continue;
      out /= matchEntry(out, part.string());
    }
    return out;
  }
  return resolveCaseBlind(fs::path(s));
}

bool isSafeName(std::string_view name) {
  std::string s = slashes(name);
  if (alltrimView(s).empty() || s[0] == '/' || hasDrive(s)) return false;
  for (const auto& part : fs::path(s))
    if (part == "..") return false;
  return true;
}

fs::path safeJoin(const fs::path& dir, std::string_view name) {
  if (!isSafeName(name))
    throw Error("BASE", eg::Open, 2010, "Invalid file name", {}, std::string(name));
  fs::path out = dir;
  for (const auto& part : fs::path(slashes(name))) {
    if (part.empty() || part == ".") continue;
    out /= matchEntry(out, part.string());
  }
  return out;
}

}  // namespace xb::sys
