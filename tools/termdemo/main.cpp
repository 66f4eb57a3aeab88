// termdemo: draws a framed, coloured box with code page 850 glyphs on the real terminal,
// then shows the key code of every key read until Esc, and ends with a line on stderr.
// Used to check the terminal backend by hand or from tmux. With a file argument, the codes
// read are also written there, one per line, when the program ends.
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <vector>

#include "xbase/core/text.h"
#include "xbase/term/console.h"

int main(int argc, char** argv) {
  using namespace xb;
  Console& con = console();
  con.setColor("W+/B");
  con.cls();
  con.dispBox(1, 2, 9, 60, term::B_DOUBLE, "gr+/b");
  con.say(2, 4, cp850("Año de la señal: ñandú, árbol, café"), "w+/r");
  con.dispBox(4, 4, 6, 30, term::B_SINGLE, "bg+/g");
  con.say(5, 6, "termdemo " + std::string(con.backend().kind()), "bg+/g");
  con.say(7, 4, "Keys until Esc:", "W+/B");
  con.setCursor(term::CursorNone);

  std::vector<int> codes;
  std::string line;
  for (;;) {
    int k = con.inkey(0, key::MaskAll);
    codes.push_back(k);
    line += fmt::format("{} ", k);
    if (line.size() > 40) line.erase(0, line.size() - 40);
    con.say(7, 20, fmt::format("{:<40}", line), "W+/B");
    std::string last = key::keyName(k);
    if (key::eventClass(k) != key::MaskKeyboard)
      last += fmt::format(" at {},{}", con.keys().mouseRow(), con.keys().mouseCol());
    con.say(8, 4, fmt::format("last: {:<30}", last), "W+/B");
    if (k == key::Esc) break;
  }
  // As the error report of a failing program: after the terminal is given back, text on
  // stderr appears below the cursor, over the screen left standing.
  con.setPos(12, 10);
  con.close();
  std::fputs("\ntermdemo ended\n", stderr);
  if (argc > 1) {
    if (std::FILE* f = std::fopen(argv[1], "w")) {
      for (int k : codes) std::fprintf(f, "%d\n", k);
      std::fclose(f);
    }
  }
  return 0;
}
