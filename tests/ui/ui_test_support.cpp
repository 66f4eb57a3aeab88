#include "ui_test_support.h"

#include <cstdio>

#include "xbase/term/keys.h"

namespace uitest {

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
      if (j == i + 1 && i + 2 < text.size() && text[i + 2] == '\'') {  // ''' = a quote
        keys.push_back('\'');
        i += 3;
        continue;
      }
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

void UiTest::SetUp() {
  xb::resetRuntime();
  term = &xb::term::useHeadless(25, 80);
  xb::rt().set.dateFormat = xb::DateFormat::British;
  xb::rt().set.century = true;
}

std::string rowText(int r) {
  std::string s = xb::console().screen().rowText(r);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string rowAttrs(int r, int c1, int c2) {
  const auto& sc = xb::console().screen();
  std::string out;
  int run = 0;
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
