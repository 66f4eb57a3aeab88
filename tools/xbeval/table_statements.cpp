// The work-area statements of the dot prompt, one short handler per keyword. Clauses are
// read as the engine's commands write them; table mechanics stay in xbase/table.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>

#include "tools/xbeval/parse.h"
#include "tools/xbeval/prompt.h"
#include "xbase/core/error.h"
#include "xbase/core/text.h"
#include "xbase/table/commands.h"
#include "xbase/table/workarea.h"

namespace xbeval {
namespace {

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A number written after a keyword (GO 5, SKIP -2, SET ORDER TO 2): any numeric expression.
long numberArg(std::string_view text, const char* statement) {
  xb::Value v = evalArg(text, statement);
  if (!v.isNumber() || !(std::fabs(v.num) < 1e15)) throw xb::argError(1099, statement);
  return static_cast<long>(v.num);
}

bool isUseClause(std::string_view word) {
  for (std::string_view kw : {"INDEX", "ALIAS", "SHARED", "EXCLUSIVE", "NEW", "READONLY"})
    if (keywordIs(word, kw)) return true;
  return false;
}

// USE [<table> [INDEX <bag>[, ...]] [ALIAS <alias>] [SHARED|EXCLUSIVE] [NEW] [READONLY]]
std::string use(std::string_view rest) {
  std::vector<std::string> w = clauseWords(rest);
  if (w.empty()) {
    xb::area().close();
    return {};
  }
  std::string alias;
  std::vector<std::string> bags;
  std::optional<bool> shared;
  bool fresh = false, readonly = false;
  for (size_t i = 1; i < w.size(); ++i) {
    if (keywordIs(w[i], "INDEX"))
      while (i + 1 < w.size() && !isUseClause(w[i + 1])) bags.push_back(nameArg(w[++i], "USE"));
    else if (keywordIs(w[i], "ALIAS") && i + 1 < w.size()) alias = nameArg(w[++i], "USE");
    else if (keywordIs(w[i], "SHARED") || keywordIs(w[i], "EXCLUSIVE")) shared = keywordIs(w[i], "SHARED");
    else if (keywordIs(w[i], "NEW")) fresh = true;
    else if (keywordIs(w[i], "READONLY")) readonly = true;
    else throw xb::syntaxError("USE");
  }
  // A table held elsewhere in a conflicting mode leaves the area empty and NETERR() set,
  // as the engine's default error handler does; nothing is printed.
  if (xb::useArea(nameArg(w[0], "USE"), alias, shared, fresh, readonly) != 0 && !bags.empty())
    xb::area().setIndex(bags);
  return {};
}

// The highest work-area number the engine knows; a larger one would only grow the table
// of areas.
constexpr double kMaxArea = 65534;

// SELECT <alias> | <n> | 0 (0: the lowest free work area) | (<expr>) giving either
std::string select(std::string_view rest) {
  std::string_view r = xb::alltrimView(rest);
  xb::Value v = allDigits(r) || (!r.empty() && r.front() == '(') ? evalArg(r, "SELECT")
                                                                 : xb::Value::text(nameArg(r, "SELECT"));
  if (v.isNumber() && v.num >= 0 && v.num <= kMaxArea) xb::select(static_cast<int>(v.num));
  else if (v.isText()) xb::select(xb::alltrimView(v.str));
  else throw xb::argError(1099, "SELECT");
  return {};
}

// SET INDEX TO [<bag>[, ...]]
std::string setIndex(std::string_view rest) {
  std::vector<std::string> bags;
  for (const std::string& w : clauseWords(dropKeyword(rest, "TO"))) bags.push_back(nameArg(w, "SET INDEX"));
  xb::area().setIndex(bags);
  return {};
}

// SET ORDER TO [<n> | TAG <name>]
std::string setOrder(std::string_view rest) {
  std::string_view r = dropKeyword(rest, "TO");
  if (r.empty()) xb::area().setOrder(0);
  else if (std::string_view tag = dropKeyword(r, "TAG"); tag.size() != r.size())
    xb::area().setOrder(std::string_view(nameArg(tag, "SET ORDER")));
  else xb::area().setOrder(static_cast<int>(numberArg(r, "SET ORDER")));
  return {};
}

// GO | GOTO <n> | TOP | BOTTOM
std::string go(std::string_view rest) {
  std::string_view r = xb::alltrimView(rest);
  if (keywordIs(r, "TOP")) xb::area().goTop();
  else if (keywordIs(r, "BOTTOM")) xb::area().goBottom();
  else {
    // Past the last record (or below 1) the pointer goes to the phantom record.
    long n = numberArg(r, "GO");
    xb::area().goTo(n < 0 || n > static_cast<long>(UINT32_MAX) ? 0 : static_cast<uint32_t>(n));
  }
  return {};
}

std::string skip(std::string_view rest) {
  xb::area().skip(xb::alltrimView(rest).empty() ? 1 : numberArg(rest, "SKIP"));
  return {};
}

std::string seek(std::string_view rest) {
  xb::area().seek(evalArg(rest, "SEEK"));
  return {};
}

// REPLACE <field> WITH <expr> [, <field> WITH <expr> ...]: each value is computed after
// the previous field was written, as the engine does. <field> may be alias->field.
std::string replace(std::string_view rest) {
  std::vector<std::string> items = splitTopLevel(rest, ',');
  if (items.empty()) throw xb::syntaxError("REPLACE");
  for (const std::string& item : items) {
    std::string up = xb::upper(item);
    size_t with = up.find(" WITH ");
    if (with == std::string::npos) throw xb::syntaxError("REPLACE");
    std::string field = xb::alltrim(std::string_view(item).substr(0, with));
    xb::Value v = evalArg(std::string_view(item).substr(with + 6), "REPLACE");
    if (size_t arrow = field.find("->"); arrow != std::string::npos)
      xb::area(xb::alltrimView(std::string_view(field).substr(0, arrow))).put(field.substr(arrow + 2), v);
    else
      xb::area().put(field, v);
  }
  return {};
}

std::string appendBlank(std::string_view rest) {
  if (!xb::alltrimView(rest).empty()) throw xb::syntaxError("APPEND BLANK");
  xb::area().appendBlank();  // a failed append lock only sets NETERR(), as in the engine
  return {};
}

// DELETE marks the current record; DELETE FILE <name> is ERASE.
std::string deleteRecord(std::string_view rest) {
  std::string_view r = xb::alltrimView(rest);
  if (!r.empty() && dropKeyword(r, "FILE").size() != r.size()) {
    xb::fileErase(nameArg(dropKeyword(r, "FILE"), "DELETE FILE"));
    return {};
  }
  if (!r.empty()) throw xb::syntaxError("DELETE");
  xb::area().deleteRecord();
  return {};
}

std::string recall(std::string_view rest) {
  if (!xb::alltrimView(rest).empty()) throw xb::syntaxError("RECALL");
  xb::area().recall();
  return {};
}

// CLOSE [ALL | DATABASES | <alias>]; a bare CLOSE closes the current area.
std::string close(std::string_view rest) {
  std::string_view r = xb::alltrimView(rest);
  if (r.empty()) xb::area().close();
  else if (keywordIs(r, "ALL") || keywordIs(r, "DATABASES")) xb::closeAll();
  else xb::area(nameArg(r, "CLOSE")).close();
  return {};
}

}  // namespace

void addTableStatements(Evaluator& ev) {
  ev.add({{"USE"}, use});
  ev.add({{"SELECT"}, select});
  ev.add({{"SET", "INDEX"}, setIndex});
  ev.add({{"SET", "ORDER"}, setOrder});
  ev.add({{"GO"}, go});
  ev.add({{"GOTO"}, go});
  ev.add({{"SKIP"}, skip});
  ev.add({{"SEEK"}, seek});
  ev.add({{"REPLACE"}, replace});
  ev.add({{"APPEND", "BLANK"}, appendBlank});
  ev.add({{"DELETE"}, deleteRecord});
  ev.add({{"RECALL"}, recall});
  ev.add({{"CLOSE"}, close});
}

}  // namespace xbeval
