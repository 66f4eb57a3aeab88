// Pieces of statement syntax shared by the dot prompt's handlers: splitting a clause list
// where the engine's preprocessor would, and the forms a file or table name takes.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/core/value.h"

namespace xbeval {

// S cut at every SEP that stands outside quotes, (), [] and {} (blanks around each piece
// kept). "" gives no piece.
std::vector<std::string> splitTopLevel(std::string_view s, char sep);

// S cut into words at blanks and commas outside quotes and brackets: the clause words of
// USE and SET INDEX ("a.dbf INDEX b, c NEW" -> a.dbf INDEX b c NEW).
std::vector<std::string> clauseWords(std::string_view s);

// S cut at the clause keywords of a command (SAY, GET, PICTURE ...): the words outside
// quotes and brackets that are one of KEYWORDS or its abbreviation. The first clause is the
// text before any keyword (keyword ""); each text is trimmed.
struct Clause {
  std::string keyword;
  std::string text;
};
std::vector<Clause> splitClauses(std::string_view s, std::initializer_list<std::string_view> keywords);

// A keyword as the engine's commands accept it: the whole word, or its first four letters
// or more (REPL, APPE, BLAN). Case-blind; KEYWORD is upper case.
bool keywordIs(std::string_view word, std::string_view keyword);

// The value of the expression TEXT (syntax error when TEXT is empty).
xb::Value evalArg(std::string_view text, const char* statement);

// A file, table or alias name as written after a keyword: "(expr)" is evaluated and must
// give a text, a quoted text is taken without its quotes, anything else literally.
std::string nameArg(std::string_view token, const char* statement);

// TEXT with the first word removed when it is KEYWORD ("TO name" -> "name").
std::string_view dropKeyword(std::string_view text, std::string_view keyword);

}  // namespace xbeval
