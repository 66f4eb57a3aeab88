// Reading the behaviour vectors: tab-separated rows, \xHH escapes, a header line.
#pragma once
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace xb::test {

// Copies the text, replacing each \xHH with the byte of that hex value, so "a\x41b" becomes "aAb".
// A backslash without an x after it stays as it is.
inline std::string unescapeTsv(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() + 0 && s[i + 1] == 'x') {
      out += char(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      // With the loop's ++i, this moves past the backslash, the x and both hex digits.
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

using TsvRow = std::map<std::string, std::string>;

// The first line gives the column names. Each later non-empty line maps those names to its cells
// after unescaping. Missing cells become empty strings and cells past the header are dropped. A
// file that cannot be opened gives no rows.
inline std::vector<TsvRow> readTsv(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string line;
  std::vector<std::string> head;
  std::vector<TsvRow> rows;
  auto split = [](const std::string& l) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(l);
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    // getline never yields an empty final cell, so "a\t" would give one cell. Adding the empty one
    // keeps the columns aligned.
    if (!l.empty() && l.back() == '\t') cells.emplace_back();
    return cells;
  };
  if (std::getline(f, line)) head = split(line);
  while (std::getline(f, line)) {
    if (line.empty()) continue;
    auto cells = split(line);
    TsvRow r;
    for (size_t i = 0; i < head.size(); ++i) r[head[i]] = i < cells.size() ? unescapeTsv(cells[i]) : std::string();
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace xb::test
