#include "xbase/table/path.h"

#include <sys/stat.h>

#include <vector>

#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/platform/paths.h"

namespace xb::path {

namespace {

bool statOk(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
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
  size_t keep = p.size() - f.size() + (dot == std::string_view::npos || dot == 0 ? f.size() : dot);
  return std::string(p.substr(0, keep)) + std::string(ext);
}

// The component matching lives with the platform's file names (one rule for the whole
// program); here only the answer differs: nothing when the file does not exist.
std::string findCaseBlind(const std::string& p) {
  if (p.empty()) return {};
  if (statOk(p)) return p;
  std::string out = sys::resolveCaseBlind(p).string();
  return statOk(out) ? out : std::string{};
}

std::string resolve(std::string_view name, std::string_view defaultExt) {
  std::string p(rtrimView(name));
  if (!defaultExt.empty() && !hasExtension(p)) p += defaultExt;
  if (!p.empty() && p[0] != '/') {
    const std::string& def = rt().set.defaultDir;
    if (!def.empty()) p = def + (def.back() == '/' ? "" : "/") + p;
  }
  std::string found = findCaseBlind(p);
  return found.empty() ? p : found;
}

std::string safeJoin(const std::string& dir, std::string_view name) {
  std::string n(alltrimView(name));
  bool bad = n.empty() || n[0] == '/';
  size_t i = 0;
  while (!bad && i <= n.size()) {
    size_t j = n.find('/', i);
    if (j == std::string::npos) j = n.size();
    if (n.compare(i, j - i, "..") == 0 && j - i == 2) bad = true;
    i = j + 1;
  }
  if (bad) throw Error("BASE", eg::Open, 2010, "Invalid file name", {}, n);
  if (dir.empty()) return n;
  return dir + (dir.back() == '/' ? "" : "/") + n;
}

}  // namespace xb::path
