// Reads the runtime vector files: a header line, then one case per line, tab-separated,
// with bytes written as \xHH.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace xbtest {

// Replaces each complete \xHH with that byte, hex read by stoi; i += 3 plus the loop's ++ skips
// all four characters, and any other text is copied unchanged.
inline std::string unescape(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() + 0 && s[i + 1] == 'x') {
      r += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      r += s[i];
    }
  }
  return r;
}

// line is the 1-based file line, header included, for pointing at a failing case; operator[] gives
// an empty string past the last cell, so short rows read as blank columns.
struct TsvRow {
  int line = 0;
  std::vector<std::string> cells;  // unescaped
  const std::string& operator[](size_t i) const {
    static const std::string empty;
    return i < cells.size() ? cells[i] : empty;
  }
};

// Skips the header and drops a trailing CR; every tab starts a new cell, so "a\t" gives two cells,
// the second empty.
inline std::vector<TsvRow> readTsv(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<TsvRow> rows;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (n == 1) continue;  // header
    if (!line.empty() && line.back() == '\r') line.pop_back();
    TsvRow row;
    row.line = n;
    size_t start = 0;
    for (;;) {
      size_t tab = line.find('\t', start);
      row.cells.push_back(unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

inline std::string dataPath(const std::string& rel) { return std::string(XB_TEST_DATA) + "/" + rel; }

}  // namespace xbtest
