#include "tools/xbeval/evaluator.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "tools/xbeval/parse.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/core/transform.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/memvar.h"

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
  if (w.empty() || w.size() > 9 || w.find_first_not_of("0123456789") != std::string::npos)
    throw xb::syntaxError("SET");
  return std::stoi(w);
}

// "name := expr" at the start of a line: the variable's name (without an M-> prefix),
// the subscripts of an element (DESC[2] := ...) and where the value's expression begins.
struct Assignment {
  std::string name;
  std::string subscripts;  // "[2]" or "[i][j]" or "[i, j]"; "" for the whole variable
  size_t valueAt = 0;
};

std::optional<Assignment> assignment(std::string_view s) {
  auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  for (std::string_view prefix : {"MEMVAR->", "M->"})
    if (xb::upper(s.substr(i, prefix.size())) == prefix) {
      i += prefix.size();
      break;
    }
  size_t start = i;
  if (i >= s.size() || std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
  while (i < s.size() && isName(s[i])) ++i;
  if (i == start) return std::nullopt;
  Assignment a;
  a.name = xb::upper(s.substr(start, i - start));
  const size_t subsAt = i;
  for (int depth = 0; i < s.size() && (s[i] == '[' || depth > 0); ++i) {
    if (s[i] == '[') ++depth;
    if (s[i] == ']') --depth;
  }
  a.subscripts = std::string(s.substr(subsAt, i - subsAt));
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (s.substr(i, 2) != ":=") return std::nullopt;
  a.valueAt = i + 2;
  return a;
}

// The element that SUBSCRIPTS ("[i][j]" or "[i, j]") name inside VAR, with the engine's
// errors for an array assignment: BASE/1069 when a level is no array, BASE/1133 outside it.
xb::Value& element(xb::Value& var, std::string_view subscripts) {
  std::vector<std::string> indexes;
  int depth = 0;
  char quote = 0;
  size_t from = 0;
  for (size_t k = 0; k < subscripts.size(); ++k) {
    const char c = subscripts[k];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '[' && depth++ == 0) {
      from = k + 1;
    } else if (c == ']' && --depth == 0) {
      for (std::string& i : splitTopLevel(subscripts.substr(from, k - from), ','))
        indexes.push_back(std::move(i));
    }
  }
  xb::Value* v = &var;
  for (const std::string& text : indexes) {
    xb::Value i = evalArg(text, "array assign");
    if (!v->isArray() || !i.isNumber()) throw xb::argError(1069, "array assign");
    const double n = i.num;
    if (n < 1 || n > static_cast<double>(v->arr->size()))
      throw xb::boundError(1133, "array assign");
    v = &(*v->arr)[static_cast<size_t>(n) - 1];
  }
  return *v;
}

// The dot prompt's assignment statement: an existing variable (host variables included)
// takes the value where it lives; a new one is made PUBLIC, so that it outlives the line.
// An element of an array variable is assigned in place.
std::string assign(std::string_view text, const Assignment& a) {
  xb::Value v = evalArg(text.substr(a.valueAt), ":=");
  xb::Value* var = xb::memvars().find(a.name);
  if (!a.subscripts.empty()) {
    if (!var) throw xb::noVariable(a.name);
    element(*var, a.subscripts) = std::move(v);
  } else if (var) {
    *var = std::move(v);
  } else {
    xb::memvars().makePublic(a.name, std::move(v));
  }
  return {};
}

// SET <switch> ON|OFF for the runtime's logical switches.
struct Switch {
  const char* name;
  bool xb::Settings::*flag;
};
constexpr Switch kSwitches[] = {
    {"EXACT", &xb::Settings::exact},         {"CENTURY", &xb::Settings::century},
    {"SOFTSEEK", &xb::Settings::softseek},   {"DELETED", &xb::Settings::deleted},
    {"AUTOPEN", &xb::Settings::autopen},     {"EXCLUSIVE", &xb::Settings::exclusive},
    {"CONFIRM", &xb::Settings::confirm},     {"ESCAPE", &xb::Settings::escape},
};

std::string setDate(std::string_view r) {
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
      xb::rt().set.dateFormat = f;
      return {};
    }
  throw xb::syntaxError("SET");
}

// Bytes no code page shows as a character of its line.
bool needsEscape(unsigned char c) { return c < 32 || c == 127 || c == '\\'; }

}  // namespace

std::string escapeBytes(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (unsigned char c : s) {
    if (needsEscape(c) || c > 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      r += buf;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

std::string shownText(std::string_view s, Shown how) {
  if (how == Shown::Bytes) return std::string(s);
  if (how == Shown::Escaped) return escapeBytes(s);
  // Runs of printable bytes go through the code page as a whole; the rest is escaped.
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t j = i;
    while (j < s.size() && !needsEscape(static_cast<unsigned char>(s[j]))) ++j;
    r += xb::utf8FromCp850(s.substr(i, j - i));
    if (j < s.size()) r += escapeBytes(s.substr(j, 1));
    i = j + 1;
  }
  return r;
}

Evaluator::Evaluator() {
  for (const Switch& s : kSwitches) {
    auto flag = s.flag;
    add({{"SET", s.name}, [flag](std::string_view r) {
           xb::rt().set.*flag = onOff(r);
           return std::string();
         }});
  }
  add({{"SET", "EPOCH"}, [](std::string_view r) {
         xb::rt().set.epoch = number(dropKeyword(r, "TO"));
         return std::string();
       }});
  add({{"SET", "DECIMALS"}, [](std::string_view r) {
         xb::rt().set.decimals = number(dropKeyword(r, "TO"));
         return std::string();
       }});
  add({{"SET", "DATE"}, setDate});
}

void Evaluator::add(Statement s) { statements_.push_back(std::move(s)); }

std::string Evaluator::line(std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (xb::alltrimView(text).empty()) return {};
  // "@5,10 SAY ..." is the @ statement as much as "@ 5,10 SAY ...".
  std::string spaced;
  if (std::string_view t = xb::alltrimView(text); t.front() == '@' && t.size() > 1 && t[1] != ' ') {
    spaced = "@ " + std::string(t.substr(1));
    text = spaced;
  }
  std::vector<std::function<void()>> putBack;
  for (const auto& save : keeps_) putBack.push_back(save());
  auto failed = [&] {
    for (const auto& back : putBack) back();
  };
  try {
    if (std::optional<Assignment> a = assignment(text)) return assign(text, *a);
    std::vector<std::string> w = words(text);
    for (const Statement& st : statements_) {
      if (w.size() < st.words.size()) continue;
      bool match = true;
      for (size_t i = 0; i < st.words.size() && match; ++i) match = keywordIs(w[i], st.words[i]);
      if (match) return st.run(after(text, st.words.size()));
    }
    xb::Value v = xb::Expr::compile(text).eval();
    return std::string(1, v.typeLetter()) + "\t" + shown(xb::consoleText(v, xb::rt().set));
  } catch (const xb::Error& e) {
    failed();
    // The report line without its "Error " prefix: subsystem/code, description, operand,
    // and the DOS error explained as the programs explain it.
    std::string s = xb::explainDosError(e.reportLine(), e.osCode);
    if (s.rfind("Error ", 0) == 0) s.erase(0, 6);
    return "E\t" + shown(s);
  } catch (const std::exception& e) {
    failed();
    // Not an engine error (a fault of ours): say so on the line and go on with the next.
    return "E\t" + shown(e.what());
  }
}

}  // namespace xbeval
