#include "tools/xbeval/evaluator.h"

#include <cstdio>

#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/core/transform.h"
#include "xbase/expr/expr.h"

namespace xbeval {
namespace {

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) w.push_back(xb::upper(s.substr(i, j - i)));
    i = j;
  }
  return w;
}

// The text after the first N words of S.
std::string_view after(std::string_view s, size_t n) {
  size_t i = 0;
  for (size_t k = 0; k < n; ++k) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
  }
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

bool onOff(std::string_view rest) {
  std::string w = xb::upper(xb::alltrimView(rest));
  if (w == "ON") return true;
  if (w == "OFF") return false;
  throw xb::syntaxError("SET");
}

int number(std::string_view rest) {
  std::string w(xb::alltrimView(rest));
  if (w.empty() || w.find_first_not_of("0123456789") != std::string::npos)
    throw xb::syntaxError("SET");
  return std::stoi(w);
}

}  // namespace

std::string escapeBytes(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (unsigned char c : s) {
    if (c < 32 || c > 126 || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      r += buf;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

Evaluator::Evaluator() {
  auto set = [](void) -> xb::Settings& { return xb::rt().set; };
  add({{"SET", "EXACT"}, [set](std::string_view r) { set().exact = onOff(r); return std::string(); }});
  add({{"SET", "CENTURY"}, [set](std::string_view r) { set().century = onOff(r); return std::string(); }});
  add({{"SET", "EPOCH"}, [set](std::string_view r) {
         std::string_view v = xb::alltrimView(r);
         if (xb::upper(v).rfind("TO ", 0) == 0) v = xb::alltrimView(v.substr(3));
         set().epoch = number(v);
         return std::string();
       }});
  add({{"SET", "DECIMALS"}, [set](std::string_view r) {
         std::string_view v = xb::alltrimView(r);
         if (xb::upper(v).rfind("TO ", 0) == 0) v = xb::alltrimView(v.substr(3));
         set().decimals = number(v);
         return std::string();
       }});
  add({{"SET", "DATE"}, [set](std::string_view r) {
         std::vector<std::string> w = words(r);
         if (!w.empty() && w[0] == "TO") w.erase(w.begin());
         if (w.size() != 1) throw xb::syntaxError("SET");
         static const std::pair<const char*, xb::DateFormat> formats[] = {
             {"AMERICAN", xb::DateFormat::American}, {"BRITISH", xb::DateFormat::British},
             {"FRENCH", xb::DateFormat::French},     {"ANSI", xb::DateFormat::Ansi},
             {"GERMAN", xb::DateFormat::German},     {"ITALIAN", xb::DateFormat::Italian},
             {"JAPANESE", xb::DateFormat::Japan},    {"USA", xb::DateFormat::Usa}};
         for (const auto& [name, f] : formats)
           if (w[0] == name) {
             set().dateFormat = f;
             return std::string();
           }
         throw xb::syntaxError("SET");
       }});
}

void Evaluator::add(Statement s) { statements_.push_back(std::move(s)); }

std::string Evaluator::line(std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (xb::alltrimView(text).empty()) return {};
  try {
    std::vector<std::string> w = words(text);
    for (const Statement& st : statements_) {
      if (w.size() < st.words.size()) continue;
      bool match = true;
      for (size_t i = 0; i < st.words.size() && match; ++i) match = w[i] == st.words[i];
      if (match) return st.run(after(text, st.words.size()));
    }
    xb::Value v = xb::Expr::compile(text).eval();
    return std::string(1, v.typeLetter()) + "\t" + escapeBytes(xb::consoleText(v, xb::rt().set));
  } catch (const xb::Error& e) {
    // The report line without its "Error " prefix: subsystem/code, description, operand.
    std::string s = e.reportLine();
    if (s.rfind("Error ", 0) == 0) s.erase(0, 6);
    return "E\t" + escapeBytes(s);
  }
}

}  // namespace xbeval
