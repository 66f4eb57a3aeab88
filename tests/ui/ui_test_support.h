// Shared pieces of the entry-field and browse tests: a fresh runtime on a headless 25x80
// screen, reading the vector files, key names and screen comparison helpers.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "xbase/core/runtime.h"
#include "xbase/term/console.h"

namespace uitest {

inline std::string dataPath(const std::string& name) { return std::string(XB_TEST_DATA) + "/ui/" + name; }

using Row = std::map<std::string, std::string>;
using Rows = std::vector<Row>;

// Rows of a vector file as column-name -> text maps (escapes left as written).
inline Rows readTsv(const std::string& name) {
  std::ifstream in(dataPath(name));
  std::vector<std::map<std::string, std::string>> rows;
  std::string line;
  std::vector<std::string> head;
  auto split = [](const std::string& l) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : l) {
      if (c == '\t') { out.push_back(cur); cur.clear(); } else cur += c;
    }
    out.push_back(cur);
    return out;
  };
  if (!std::getline(in, line)) return rows;
  head = split(line);
  while (std::getline(in, line)) {
    auto f = split(line);
    std::map<std::string, std::string> row;
    for (size_t i = 0; i < head.size(); ++i) row[head[i]] = i < f.size() ? f[i] : "";
    rows.push_back(std::move(row));
  }
  return rows;
}

// "\xHH" escapes of the vectors to bytes.
inline std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() + 0 && s[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The runs of consecutive rows that belong to one scenario: [begin, end) and its name.
struct Scenario {
  size_t begin, end;
  std::string name;
};
std::vector<Scenario> scenarios(const Rows& rows, const std::string& column = "scenario");

// Characters (escaped) and run-length attributes of every screen row, columns C1..C2.
struct ScreenShot {
  std::vector<std::string> text, attrs;
};
ScreenShot captureScreen(int c1 = 0, int c2 = 79);
// Checks the rows a screens vector lists for SCENARIO at STATE (in column STATECOLUMN)
// against SHOT; returns how many rows it compared.
size_t expectScreenRows(const Rows& screens, const std::string& scenario, const std::string& stateColumn,
                        const std::string& state, const ScreenShot& shot);

// Hands KEYS to the program one by one, each only when it waits for a key (as a person types),
// calling AT_WAIT first at every wait; after the last key the backend's guard Esc follows.
void feedAtWaits(xb::term::HeadlessBackend& term, std::vector<int> keys, std::function<void()> atWait);

// Key names used by the vectors ("Enter", "Ctrl+W", "'abc'" ...) to codes.
std::vector<int> parseKeys(const std::string& text);

// Fresh runtime and headless console; British dates with century, as the vectors ran.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  xb::term::HeadlessBackend* term = nullptr;
};

// Bytes below 0x20, above 0x7E and the backslash as "\xHH", as the vectors write them.
std::string escapeBytes(const std::string& s);
// A variable as the vectors list it: "text", 12.50, 0d20240305, .T.
std::string formatValue(const xb::Value& v);

// UiTest with a scratch directory as the default directory, for tests that create tables.
class ScratchDirTest : public UiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string dir_;
};

// Characters of screen row R with trailing blanks cut.
std::string rowText(int r);
// Run-length attributes of row R, columns C1..C2 ("07:6 70:5").
std::string rowAttrs(int r, int c1, int c2);

}  // namespace uitest
