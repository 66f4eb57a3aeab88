/*
 * Implements the helpers shared by the replay tests: key-name parsing, splitting vector rows into
 * scenario runs, capturing and comparing screens, handing keys over at idle waits, and fixtures
 * that reset the runtime onto a headless 25x80 console. captureScreen escapes each row's text and
 * run-length encodes its attributes through rowAttrs, so a ScreenShot lines up with the text and
 * attributes columns that expectScreenRows reads. feedAtWaits installs an onIdle callback that
 * calls the observer and then yields the next key. UiTest::SetUp has to run before any console
 * use, because it installs the backend that term points at.
 */
#include "ui_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/term/keys.h"

namespace uitest {

// Tokens are separated by blanks: a known name maps through the table, 'abc' yields each byte, '''
// yields one quote, and anything else is read as a decimal code, so "Enter 'ab' 27" gives Enter,
// a, b and 27; an unknown name records a test failure and is skipped.
std::vector<int> parseKeys(const std::string& text) {
  static const std::map<std::string, int> names = {
      {"Enter", xb::key::Enter},     {"Esc", xb::key::Esc},         {"Up", xb::key::Up},
      {"Down", xb::key::Down},       {"Left", xb::key::Left},       {"Right", xb::key::Right},
      {"Home", xb::key::Home},       {"End", xb::key::End},         {"PgUp", xb::key::PgUp},
      {"PgDn", xb::key::PgDn},       {"Ins", xb::key::Ins},         {"Del", xb::key::Del},
      {"BS", xb::key::BS},           {"Tab", xb::key::Tab},         {"Ctrl+W", xb::key::CtrlW},
      {"Ctrl+Home", xb::key::CtrlHome}, {"Ctrl+End", xb::key::CtrlEnd}, {"Ctrl+Y", xb::key::CtrlY},
      {"Ctrl+PgUp", xb::key::CtrlPgUp}, {"Ctrl+PgDn", xb::key::CtrlPgDn},
      {"Ctrl+Left", xb::key::CtrlLeft}, {"Ctrl+Right", xb::key::CtrlRight},
      {"F1", xb::key::F1}, {"F2", xb::key::F2}, {"F3", xb::key::F3}, {"F4", xb::key::F4},
      {"F5", xb::key::F5}, {"F6", xb::key::F6}, {"F7", xb::key::F7}, {"F8", xb::key::F8},
      {"F9", xb::key::F9}, {"F10", xb::key::F10}, {"F11", xb::key::F11}, {"F12", xb::key::F12},
      {"Shift+F1", xb::key::ShiftF1}, {"Space", ' '},
  };
  std::vector<int> keys;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') { ++i; continue; }
    if (text[i] == '\'') {
      size_t j = text.find('\'', i + 1);
      // For ''' the closing quote found is the very next character, so a third quote right after
      // it marks a literal quote rather than an empty string.
      if (j == i + 1 && i + 2 < text.size() && text[i + 2] == '\'') {  // ''' = a quote
        keys.push_back('\'');
        i += 3;
        continue;
      }
      // Casting to unsigned char keeps bytes above 0x7F as codes 128 to 255 rather than negative
      // numbers.
      for (size_t k = i + 1; k < j; ++k) keys.push_back(static_cast<unsigned char>(text[k]));
      i = j + 1;
      continue;
    }
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    std::string name = text.substr(i, j - i);
    auto it = names.find(name);
    if (it != names.end()) {
      keys.push_back(it->second);
    } else {
      try {
        keys.push_back(std::stoi(name));
      } catch (...) {
        ADD_FAILURE() << "unknown key name " << name;
      }
    }
    i = j;
  }
  return keys;
}

// Only adjacent rows with equal names form one run, so names A, A, B, A give [0,2), [2,3) and
// [3,4).
std::vector<Scenario> scenarios(const Rows& rows, const std::string& column) {
  std::vector<Scenario> out;
  for (size_t i = 0; i < rows.size();) {
    const std::string& name = rows[i].at(column);
    size_t j = i;
    while (j < rows.size() && rows[j].at(column) == name) ++j;
    out.push_back({i, j, name});
    i = j;
  }
  return out;
}

ScreenShot captureScreen(int c1, int c2) {
  ScreenShot shot;
  const auto& sc = xb::console().screen();
  for (int r = 0; r < sc.rows(); ++r) {
    shot.text.push_back("[" + escapeBytes(sc.rowText(r, c1, c2)) + "]");
    shot.attrs.push_back(rowAttrs(r, c1, c2));
  }
  return shot;
}

// Returns 0 without any failure when the screens file lists no rows for that scenario and state; a
// listed row beyond the captured ones throws from at().
size_t expectScreenRows(const Rows& screens, const std::string& scenario, const std::string& stateColumn,
                        const std::string& state, const ScreenShot& shot) {
  size_t n = 0;
  for (const auto& sr : screens) {
    if (sr.at("scenario") != scenario || sr.at(stateColumn) != state) continue;
    int row = std::stoi(sr.at("row"));
    EXPECT_EQ(shot.text.at(row), sr.at("text")) << "row " << row;
    EXPECT_EQ(shot.attrs.at(row), sr.at("attributes")) << "row " << row;
    ++n;
  }
  return n;
}

void feedAtWaits(xb::term::HeadlessBackend& term, std::vector<int> keys, std::function<void()> atWait) {
  // The position lives in a shared_ptr, so every copy of the callback advances the same counter.
  auto next = std::make_shared<size_t>(0);
  term.onIdle = [next, keys = std::move(keys), atWait = std::move(atWait)]() -> std::optional<int> {
    if (atWait) atWait();
    // Once the keys are used up, the callback returns nothing and the backend falls back to its
    // guard Esc.
    if (*next < keys.size()) return keys[(*next)++];
    return std::nullopt;
  };
}

void ScratchDirTest::SetUp() {
  UiTest::SetUp();
  namespace fs = std::filesystem;
  auto base = fs::temp_directory_path() / "xb_ui_tests";
  fs::create_directories(base);
  std::string tmpl = (base / "tXXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer and creates a new, unique directory, which becomes
  // the runtime's default directory.
  dir_ = mkdtemp(tmpl.data());
  xb::rt().set.defaultDir = dir_;
}

void ScratchDirTest::TearDown() {
  // Resets the runtime first, then removes the scratch directory with everything in it.
  xb::resetRuntime();
  std::filesystem::remove_all(dir_);
}

std::string escapeBytes(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    // The backslash is escaped as well, as \x5C, so that a literal backslash cannot be read as the
    // start of an escape.
    if (c < 0x20 || c > 0x7E || c == '\\') {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string formatValue(const xb::Value& v) {
  switch (v.type) {
    case xb::VType::Text: return "\"" + v.str + "\"";
    case xb::VType::Number: return xb::numberText(v);
    // Dates are written as 0d followed by dtos of the day number, as in 0d20240305.
    case xb::VType::Date: return "0d" + xb::dtos(v.jd);
    case xb::VType::Logical: return v.log ? ".T." : ".F.";
    default: return "NIL";
  }
}

void UiTest::SetUp() {
  xb::resetRuntime();
  term = &xb::term::useHeadless(25, 80);
  // The vectors were recorded with British dates and the century shown.
  xb::rt().set.dateFormat = xb::DateFormat::British;
  xb::rt().set.century = true;
}

std::string rowText(int r) {
  std::string s = xb::console().screen().rowText(r);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Adjacent columns that share an attribute form one run, written as two hex digits, a colon and
// the run length; six 07s followed by five 70s give "07:6 70:5".
std::string rowAttrs(int r, int c1, int c2) {
  const auto& sc = xb::console().screen();
  std::string out;
  int run = 0;
  // cur starts at -1, which no attribute matches, so the first column always opens a run and flush
  // writes nothing before it.
  int cur = -1;
  auto flush = [&] {
    if (run == 0) return;
    char b[16];
    std::snprintf(b, sizeof b, "%s%02X:%d", out.empty() ? "" : " ", cur, run);
    out += b;
  };
  for (int c = c1; c <= c2; ++c) {
    int a = sc.at(r, c).attr;
    if (a != cur) {
      flush();
      cur = a;
      run = 0;
    }
    ++run;
  }
  flush();
  return out;
}

}  // namespace uitest
