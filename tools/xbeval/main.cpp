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

#include "tolvo/base/bind/platform.h"
#include "tools/xbeval/key_queue.h"
#include "tools/xbeval/prompt.h"
#include "tools/xbeval/script_text.h"

int main() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return xbeval::runAtTerminal();
  xbeval::SessionBackend& console = xbeval::startSession();
  xbeval::Evaluator ev;
  xbeval::addStatements(ev);
  // Under a UTF-8 locale values and screens are printed in UTF-8 as well; in the C locale
  // their bytes are escaped, readable on any terminal.
  const bool utf8 = xbeval::utf8Locale();
  if (utf8) {
    ev.show(xbeval::Shown::Utf8);
    xbeval::keyQueue().shown = xbeval::Shown::Utf8;
  }
  std::string line;
  bool failed = false;
  try {
    while (std::getline(std::cin, line)) {
      console.newLine();
      // A script written under a UTF-8 locale holds UTF-8; the tables hold code page 850,
      // as the same line typed at the prompt gives. Lines that are not UTF-8 pass as bytes.
      if (utf8) line = xbeval::scriptLine(line);
      std::string out = ev.line(line);
      failed = failed || out.rfind("E\t", 0) == 0;
      if (!out.empty()) std::cout << out << '\n' << std::flush;
    }
  } catch (const tolvo::plat::ProgramEnd& end) {
    // A routine ended the program (Alt+C, the network alarm): so does the session.
    return end.code;
  }
  // A scheduled script learns from the status that a statement failed.
  return failed ? 1 : 0;
}
