/*
 * Splits statement text as the dot prompt's handlers need it, all resting on walkTopLevel, which
 * finds separators outside quotes and brackets. splitTopLevel cuts at one character, and
 * clauseWords cuts at blanks and commas. splitClauses cuts at blank-separated words matching a
 * command's keywords, applying keywordIs's four-letter abbreviation rule. evalArg, nameArg and
 * dropKeyword then read single arguments out of the pieces.
 */
#include "tools/xbeval/parse.h"

#include "xbase/core/error.h"
#include "xbase/core/text.h"
#include "xbase/expr/expr.h"

namespace xbeval {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// Walks S and calls CUT(i) for every position where a separator stands outside quotes
// and brackets; IS_SEP decides what separates.
template <class IsSep, class Cut>
void walkTopLevel(std::string_view s, IsSep isSep, Cut cut) {
  // Depth counts open brackets of any kind without matching them; a closer at depth 0 is ignored,
  // and inside a quote nothing counts until the same quote character returns.
  int depth = 0;
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (depth == 0 && isSep(c)) {
      cut(i);
    }
  }
}

}  // namespace

std::vector<std::string> splitTopLevel(std::string_view s, char sep) {
  std::vector<std::string> parts;
  // Blank input gives no pieces, but otherwise the last piece is always added: "a,,b" gives a, an
  // empty piece, and b.
  if (xb::alltrimView(s).empty()) return parts;
  size_t from = 0;
  walkTopLevel(s, [sep](char c) { return c == sep; }, [&](size_t i) {
    parts.emplace_back(s.substr(from, i - from));
    from = i + 1;
  });
  parts.emplace_back(s.substr(from));
  return parts;
}

std::vector<std::string> clauseWords(std::string_view s) {
  std::vector<std::string> words;
  size_t from = 0;
  auto take = [&](size_t i) {
    if (i > from) words.emplace_back(s.substr(from, i - from));
    from = i + 1;
  };
  walkTopLevel(s, [](char c) { return blank(c) || c == ','; }, take);
  take(s.size());
  return words;
}

std::vector<Clause> splitClauses(std::string_view s, std::initializer_list<std::string_view> keywords) {
  std::vector<Clause> clauses(1);
  size_t textFrom = 0, wordFrom = 0;
  auto close = [&](size_t end) {
    clauses.back().text = xb::alltrim(s.substr(textFrom, end - textFrom));
  };
  auto word = [&](size_t end) {
    std::string_view w = s.substr(wordFrom, end - wordFrom);
    wordFrom = end + 1;
    if (w.empty()) return;
    for (std::string_view kw : keywords)
      if (keywordIs(w, kw)) {
        // The previous clause ends where this keyword begins; the new clause keeps the full
        // keyword even when an abbreviation was written, and its text starts after the word.
        close(end - w.size());
        clauses.push_back({std::string(kw), {}});
        textFrom = end;
        return;
      }
  };
  walkTopLevel(s, blank, word);
  word(s.size());
  close(s.size());
  return clauses;
}

bool keywordIs(std::string_view word, std::string_view keyword) {
  // Words under four letters must be whole: REP is not REPLACE but REPL is; a word longer than the
  // keyword never matches.
  if (word.size() > keyword.size() || (word.size() < 4 && word.size() != keyword.size()))
    return false;
  return xb::upper(word) == keyword.substr(0, word.size());
}

xb::Value evalArg(std::string_view text, const char* statement) {
  if (xb::alltrimView(text).empty()) throw xb::syntaxError(statement);
  return xb::Expr::compile(xb::alltrimView(text)).eval();
}

std::string nameArg(std::string_view token, const char* statement) {
  std::string_view t = xb::alltrimView(token);
  if (t.empty()) throw xb::syntaxError(statement);
  if (t.front() == '(') {
    xb::Value v = evalArg(t, statement);
    if (!v.isText()) throw xb::argError(1099, statement);
    return xb::alltrim(v.str);
  }
  if (t.size() >= 2 && (t.front() == '\'' || t.front() == '"') && t.back() == t.front())
    return std::string(t.substr(1, t.size() - 2));
  return std::string(t);
}

std::string_view dropKeyword(std::string_view text, std::string_view keyword) {
  std::string_view t = xb::alltrimView(text);
  size_t end = 0;
  while (end < t.size() && !blank(t[end])) ++end;
  if (end > 0 && keywordIs(t.substr(0, end), keyword)) return xb::alltrimView(t.substr(end));
  return t;
}

}  // namespace xbeval
