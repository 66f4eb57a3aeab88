/*
 * Reads the text expectation files line by line into an ExpFile, converts their value texts into
 * index key bytes through the engine's own key encoding, and supplies the file helpers the cdx
 * tests share. Each .exp line starts with a keyword: TAG opens a new ExpTag, and the KEY, FOR,
 * KEYTYPE, DESCENDING, UNIQUE, KEYCOUNT, WALK and K lines that follow fill in the most recent one.
 * Temporary directories are created with mkdtemp and registered in a static list whose destructor
 * removes them when the test program exits.
 */
#include "exp_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "xbase/core/value.h"
#include "xbase/table/cdx/key_encoding.h"

namespace cdxtest {
namespace {

// Parses one text token starting at S[I] == '"'; leaves I after the closing quote.
std::string token(const std::string& s, size_t& i) {
  if (i >= s.size() || s[i] != '"') throw std::runtime_error("token expected: " + s);
  std::string out;
  for (++i; i < s.size() && s[i] != '"'; ++i) {
    if (s[i] != '\\') { out += s[i]; continue; }
    ++i;
    // \x takes the next two hex digits as one byte; any other escaped character, such as a quote
    // or a backslash, is kept as it is.
    if (s[i] == 'x') {
      out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  ++i;
  return out;
}

// Returns the text after " NAME=" up to the next space or the end of the line, or "" when the
// field is absent; for "... soft=1 last=0", "soft" gives "1".
std::string field(const std::string& line, const std::string& name) {
  size_t p = line.find(" " + name + "=");
  if (p == std::string::npos) return {};
  // Skips the leading space and the '='.
  p += name.size() + 2;
  return line.substr(p, line.find(' ', p) - p);
}

}  // namespace

ExpFile readExp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  ExpFile f;
  std::string line;
  ExpTag* cur = nullptr;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string w;
    ls >> w;
    if (w == "RECCOUNT") ls >> f.recCount;
    else if (w == "REC") {
      uint32_t r; std::string flag;
      ls >> r >> flag;
      // Only the deleted flag "*" is kept; other REC lines just confirm that the record exists.
      if (flag == "*") f.deleted.insert(r);
    } else if (w == "TAG") {
      f.tags.emplace_back();
      cur = &f.tags.back();
      ls >> cur->order >> cur->name >> cur->bagFile;
    } else if (w == "KEY" || w == "FOR") {
      size_t i = line.find('"');
      (w == "KEY" ? cur->keyExpr : cur->forExpr) = token(line, i);
    } else if (w == "KEYTYPE") ls >> cur->keyType >> cur->keyLen;
    else if (w == "DESCENDING") { int v; ls >> v; cur->descending = v; }
    else if (w == "UNIQUE") { int v; ls >> v; cur->unique = v; }
    else if (w == "KEYCOUNT") ls >> cur->keyCount;
    else if (w == "WALK") {
      std::string item;
      while (ls >> item) {
        size_t dash = item.find('-');
        uint32_t a = std::stoul(item.substr(0, dash));
        uint32_t b = dash == std::string::npos ? a : std::stoul(item.substr(dash + 1));
        // Each item is a record number or an inclusive range, so "3-5 9" gives 3, 4, 5, 9.
        for (uint32_t r = a; r <= b; ++r) cur->walk.push_back(r);
      }
    } else if (w == "K") {
      uint32_t r; ls >> r;
      size_t i = line.find('"');
      cur->keys.emplace_back(r, token(line, i));
    } else if (w == "SEEK") {
      ExpSeek s;
      s.line = line;
      // type is a char, so the stream reads exactly one letter after the tag name.
      ls >> s.tag >> s.type;
      size_t i = line.find('"');
      s.value = token(line, i);
      s.soft = field(line, "soft") == "1";
      s.last = field(line, "last") == "1";
      s.deleted = field(line, "deleted") == "1";
      s.found = field(line, "found") == "1";
      s.eof = field(line, "eof") == "1";
      s.recno = std::stoul(field(line, "recno"));
      size_t k = line.find(" key=\"");
      if (k != std::string::npos) {
        // k points at the space before "key=", so k + 5 is the opening quote that token() expects.
        size_t j = k + 5;
        s.key = token(line, j);
        s.hasKey = true;
      }
      f.seeks.push_back(s);
    }
  }
  return f;
}

// Gregorian date to Julian day number; for 2000-01-01, a=1, yy=6799, mm=10, giving
// 1+306+2481635+1699-67+16-32045 = 2451545.
int32_t julian(int y, int m, int d) {
  int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

namespace {
int32_t dateText(const std::string& t) {
  // Text shorter than eight characters and an all-zero date both become day 0.
  if (t.size() < 8 || t.substr(0, 8) == "00000000") return 0;
  return julian(std::stoi(t.substr(0, 4)), std::stoi(t.substr(4, 2)), std::stoi(t.substr(6, 2)));
}
}  // namespace

std::string keyBytes(char type, const std::string& text, char keyType, int keyLen) {
  xb::Value v;
  switch (type) {
    case 'C': v = xb::Value::text(text); break;
    case 'N': v = xb::Value::number(std::strtod(text.c_str(), nullptr), 10, 0); break;
    // Days outside the calendar print as zeros (before it: between the empty date and the
    // real ones) or as blanks (after it: beyond every real day).
    case 'D':
      v = xb::Value::date(text == "00000000" ? 1 : text == "        " ? 99999999 : dateText(text));
      break;
    case 'T': {
      int ms = 0;
      // A 17-character text is yyyymmddhhmmssmmm; "20000101123456789" gives
      // ((12*60+34)*60+56)*1000+789 = 45296789 ms, and any other length keeps 0 ms.
      if (text.size() == 17)
        ms = ((std::stoi(text.substr(8, 2)) * 60 + std::stoi(text.substr(10, 2))) * 60 +
              std::stoi(text.substr(12, 2))) * 1000 + std::stoi(text.substr(14, 3));
      v = xb::Value::timestamp(dateText(text), ms);
      break;
    }
    case 'L': v = xb::Value::logical(text == "T"); break;
  }
  // Type letters outside this switch leave v default-constructed, and the result then depends on
  // this check.
  if (!xb::cdx::seekTypeMatches(v, keyType)) return {};
  return xb::cdx::encodeSeekKey(v, keyType, keyLen);
}

std::string dataPath(const std::string& name) { return std::string(XB_TEST_DATA) + "/cdx/" + name; }

namespace {
// Every directory handed out is removed when the test program ends.
struct TempDirs {
  std::vector<std::string> dirs;
  ~TempDirs() {
    for (auto& d : dirs) std::filesystem::remove_all(d);
  }
};
TempDirs& tempDirs() {
  static TempDirs t;
  return t;
}
}  // namespace

std::string tempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "cdxtestXXXXXX").string();
  // mkdtemp rewrites the XXXXXX in tmpl in place, so d points into tmpl.
  const char* d = ::mkdtemp(tmpl.data());
  if (!d) throw std::runtime_error("mkdtemp");
  tempDirs().dirs.push_back(d);
  return d;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  // trunc drops the earlier contents, so a damaged copy shorter than the file it replaces leaves
  // no old bytes behind.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string byteDiff(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // Equal only when both strings are exhausted together; when one is a prefix of the other, i is
  // the shorter size, and "abc"/"abd" gives "sizes 3/3, first difference at 0x2".
  if (i == a.size() && i == b.size()) return {};
  char buf[96];
  std::snprintf(buf, sizeof buf, "sizes %zu/%zu, first difference at 0x%zX", a.size(), b.size(), i);
  return buf;
}

std::string tempCopy(const std::string& name) {
  std::string p = tempDir() + "/" + name;
  writeFile(p, readFile(dataPath(name)));
  return p;
}

}  // namespace cdxtest
