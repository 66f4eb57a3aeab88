// The line evaluator behind xbeval: a line is a statement (SET ..., USE ..., name := ...)
// or an expression. Statements are looked up in a table of handlers, one per keyword, so
// the dot prompt grows by adding handlers (see prompt.h for the work-area statements).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace xbeval {

// A statement handler gets the text after its keyword(s) and returns the text to print
// ("" prints nothing; several lines are joined by '\n'). It throws xb::Error when the
// statement fails.
using Handler = std::function<std::string(std::string_view rest)>;

struct Statement {
  // Leading keywords, upper case ("SET", "EXACT"); each also matches its abbreviation to
  // four letters or more, as the engine's commands do.
  std::vector<std::string> words;
  Handler run;
};

// Bytes below 32, above 126 and the backslash as \xHH: how values and screen rows are
// printed, so that CP850 text survives any terminal.
std::string escapeBytes(std::string_view s);

// How values, errors and screen rows are printed.
enum class Shown {
  Escaped,  // escapeBytes (the C locale): CP850 text survives any terminal
  Bytes,    // the CP850 bytes as they are (at a terminal, whose screen shows them)
  Utf8,     // under a UTF-8 locale: CP850 letters as UTF-8; bytes below 32, 127 and the
            // backslash still escaped, so that a value stays on its line
};
// CP850 text S as HOW prints it.
std::string shownText(std::string_view s, Shown how);

class Evaluator {
 public:
  // Knows the SET switches and the assignment "name := expr".
  Evaluator();
  void add(Statement s);
  // Runs one input line and returns the output (without final newline), or "" when the
  // line printed nothing (statements, blank lines). Errors come back as "E\t...".
  std::string line(std::string_view text);
  // How values and errors are printed (escaped unless told).
  void show(Shown how) { shown_ = how; }
  // SAVE runs before every line and returns what puts that state back, which runs when the
  // line fails: a routine stopped by an error leaves things as they were before it.
  void keepOnFailure(std::function<std::function<void()>()> save) { keeps_.push_back(std::move(save)); }

 private:
  std::string shown(std::string_view s) const { return shownText(s, shown_); }
  std::vector<Statement> statements_;
  std::vector<std::function<std::function<void()>()>> keeps_;
  Shown shown_ = Shown::Escaped;
};


}  // namespace xbeval
