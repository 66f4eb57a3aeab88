// The line evaluator behind xbeval: a line is a statement (SET ...) or an expression.
// Statements are looked up in a table of handlers, so the dot prompt can grow.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace xbeval {

// A statement handler gets the text after its keyword(s) and returns the line to print
// ("" prints nothing). It throws xb::Error for bad arguments.
using Handler = std::function<std::string(std::string_view rest)>;

struct Statement {
  std::vector<std::string> words;  // leading keywords, upper case ("SET", "EXACT")
  Handler run;
};

class Evaluator {
 public:
  Evaluator();
  void add(Statement s);
  // Runs one input line and returns the output line (without newline), or "" when the
  // line printed nothing (statements, blank lines).
  std::string line(std::string_view text);

 private:
  std::vector<Statement> statements_;
};

// "C\t..." / "E\tBASE 1003 ..." rendering of an expression's result with the byte escapes
// of the vector files (bytes below 32, above 126 and the backslash as \xHH).
std::string escapeBytes(std::string_view s);

}  // namespace xbeval
