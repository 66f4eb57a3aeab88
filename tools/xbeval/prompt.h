// xbeval as a dot prompt over a pharmacy's tables: the work-area statements (USE, SELECT,
// SEEK, REPLACE ...), the file and keyboard statements, SCREEN, and the runtime a session
// starts with (headless console, the host programs' variables, the tools module's routines).
#pragma once
#include <memory>

#include "tools/xbeval/evaluator.h"
#include "xbase/term/backend.h"

namespace xbeval {

// Adds the work-area statements to EV.
void addTableStatements(Evaluator& ev);
// Adds COPY FILE, ERASE, KEYBOARD, SCREEN and RESTORE FROM to EV.
void addConsoleStatements(Evaluator& ev);
// Adds @ SAY/GET, READ, CLEAR GETS, SET KEY and PRESS to EV.
void addFormStatements(Evaluator& ev);

// The console of a session: a headless 25x80 screen that nobody types at. A routine that
// waits for a key gets what KEYBOARD stuffed, then the keys PRESS queued, then Esc at once;
// one that keeps polling for a key (a beeping alarm) gets them, or Esc, after a thousand
// empty polls, as a person would press a key. A routine that ignores Esc is stopped with a
// TERM error instead of spinning.
// Tones and console lines are not kept apart (the lines are on the screen already), so a
// long session does not grow. The counts start again with every line.
class SessionBackend : public xb::term::HeadlessBackend {
 public:
  std::optional<int> readEvent(int timeoutMs) override;
  void tone(double, double) override {}
  void consoleText(std::string_view) override {}
  void newLine() { polls_ = escs_ = 0; }

 private:
  int polls_ = 0, escs_ = 0;
};

// Prepares the runtime of a dot-prompt session: the console above, the table layer, the
// host programs' public variables as a host program starts them, the tools module's
// routines and the functions a session needs that the runtime lacks (MEMOREAD, INKEY,
// SETKEY). The key queue starts empty.
SessionBackend& startSession();
// The same runtime over another console backend (the terminal's).
void startSession(std::unique_ptr<xb::term::Backend> backend);

// Every statement of the dot prompt.
void addStatements(Evaluator& ev);

// The dot prompt at a terminal (standard input and output are terminals): the prompt on the
// last row, line editing and history, routines' screens on the terminal. Returns the exit
// status.
int runAtTerminal();

}  // namespace xbeval
