// Reading the engine's vector files: tab-separated, one header line, bytes outside
// 0x20..0x7E and the backslash written as \xHH.
#pragma once
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace xbtest {

inline std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

using Row = std::map<std::string, std::string>;  // column -> raw (escaped) text

inline std::vector<Row> readTsv(const std::string& file) {
  std::ifstream in(std::string(XB_TEST_DATA) + "/" + file, std::ios::binary);
  if (!in) throw std::runtime_error("missing test data " + file);
  std::string line;
  std::vector<std::string> head;
  std::vector<Row> rows;
  auto split = [](const std::string& l) {
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
      size_t tab = l.find('\t', start);
      f.push_back(l.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    return f;
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (head.empty()) {
      head = split(line);
      continue;
    }
    if (line.empty()) continue;
    auto f = split(line);
    Row r;
    for (size_t i = 0; i < head.size(); ++i) r[head[i]] = i < f.size() ? f[i] : "";
    rows.push_back(std::move(r));
  }
  return rows;
}

// The row whose COLUMN holds VALUE (the tests name the cases they replay).
inline Row findRow(const std::vector<Row>& rows, const std::string& column, const std::string& value) {
  for (const auto& r : rows)
    if (r.at(column) == value) return r;
  throw std::runtime_error("no row " + value);
}

}  // namespace xbtest
