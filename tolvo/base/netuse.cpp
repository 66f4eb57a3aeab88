#include <optional>

#include "tolvo/base/box.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/red.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
// The box shows only when a table stays refused: the first four refusals pass unseen.
constexpr int kBoxAtTry = 5;
// The box's frame stands inside a cleared margin.
constexpr Box kCleared{16, 1, 24, 42};
constexpr Box kFrame{17, 3, 23, 40};

// Drawn in the colour in force: NETUSE sets none.
void drawRefusedBox(const std::string& archivo) {
  clearBox(kCleared);
  drawBox(con::color(), kFrame);
  con::say(17, 8, xb::cp850(" Tránsito Pesado En La Red "));
  con::say(19, 5, "Archivo: " + archivo + ".DBF");
  con::say(20, 5, "En Uso Exclusivo Por Otro Usuario ");
  con::say(21, 5, "Reintentando ..." + std::string(16, ' '));
  con::say(22, 7, xb::cp850("(«Esc» Interrumpe)"));
}
}  // namespace

bool NETUSE(std::string ARCHIVO, std::optional<std::string> APODO,
            std::optional<std::string> EL_DRIVER) {
  XB_ROUTINE("NETUSE");
  const std::string apodo = APODO.value_or("");
  const std::string driver = EL_DRIVER.value_or("");
  int failures = 0;
  std::optional<OpenBox> box;
  auto removeBox = [&] {
    if (!box) return;
    box.reset();
    con::setCursor(1);
  };
  for (;;) {
    if (db::tryUse(ARCHIVO, apodo, driver)) {
      removeBox();
      return true;
    }
    if (++failures == kBoxAtTry) {
      box.emplace(wholeScreen());  // a long file name runs past the box
      drawRefusedBox(ARCHIVO);
      con::setCursor(0);
    }
    if (con::inkey(0) == con::key::Esc) {
      removeBox();
      return false;
    }
  }
}

}  // namespace tolvo
