// xbeval: a dot prompt over a pharmacy's tables. At a terminal it is the engine's own dot
// prompt: "." on the last row, line editing and history, the routines' screens drawn on
// the terminal. Otherwise it reads standard input line by line: a statement (USE, SEEK,
// REPLACE, SET ..., name := value, SCREEN ...) prints nothing unless it fails; an
// expression prints its type letter, a tab and its value as ? shows it. Errors print E, a
// tab and the error's subsystem/code and description. The tools module's routines and the
// host programs' variables are there by name; screens go to a headless console that SCREEN
// prints.
#include <unistd.h>

#include <iostream>
#include <string>

#include "tolvo/base/plat.h"
#include "tools/xbeval/prompt.h"

int main() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return xbeval::runAtTerminal();
  xbeval::SessionBackend& console = xbeval::startSession();
  xbeval::Evaluator ev;
  xbeval::addStatements(ev);
  std::string line;
  try {
    while (std::getline(std::cin, line)) {
      console.newLine();
      std::string out = ev.line(line);
      if (!out.empty()) std::cout << out << '\n' << std::flush;
    }
  } catch (const tolvo::plat::ProgramEnd& end) {
    // A routine ended the program (Alt+C, the network alarm): so does the session.
    return end.code;
  }
  return 0;
}
