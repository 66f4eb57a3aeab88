#include <optional>

#include "tolvo/base/box.h"
#include "tolvo/base/cartel.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/red.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
constexpr int kBoxAtTry = 5;
constexpr double kRetryWait = 0.4;  // seconds between tries once the box stands
constexpr char kGlyphOn = '\xED';   // the flicker at row 22, column 36
constexpr char kGlyphOff = '\xEC';
constexpr int kGlyphRow = 22, kGlyphCol = 36;
// The box's frame stands inside a margin cleared in the normal colour.
constexpr Box kCleared{17, 1, 24, 40};
constexpr Box kFrame{18, 3, 23, 38};

enum class LockKind { Record, File };

void drawLockBox(LockKind kind) {
  const Host& h = host();
  con::setColor(h.NORMAL.text());
  clearBox(kCleared);
  drawBox(h.REVERSO.text(), kFrame);
  // The two titles differ in their capitals, as the suite has always shown them.
  con::say(18, 8, xb::cp850(kind == LockKind::Record ? " Tránsito Pesado En La Red "
                                                     : " Tránsito Pesado en la RED "));
  con::say(20, 5, "Archivo: " + db::alias() + ".DBF");
  if (kind == LockKind::Record) con::say(21, 5, "Registro: " + std::to_string(db::recno()) + " En Uso");
  else con::say(21, 5, "Bloqueado Por Otro Usuario");
  con::say(22, 5, "(Reintentos Cada 1/2 Segundo)");
}

bool lockWithRetry(LockKind kind) {
  // The box ends in the normal colour, whatever the caller's was.
  std::optional<OpenBox> box;
  for (int tries = 1;; ++tries) {
    if (tries == kBoxAtTry) {
      box.emplace(wholeScreen(), host().NORMAL.text());
      drawLockBox(kind);
      con::setCursor(0);
    }
    if (tries >= kBoxAtTry) {
      con::say(kGlyphRow, kGlyphCol, std::string(1, kGlyphOn));
      con::tone(3000, 0.1);
      con::say(kGlyphRow, kGlyphCol, std::string(1, kGlyphOff));
      con::inkey(kRetryWait);  // a key only shortens the wait; there is no giving up
    }
    if (kind == LockKind::Record ? db::rlock() : db::flock()) break;
  }
  if (box) {
    box.reset();
    con::setCursor(1);
  }
  return true;
}
}  // namespace

bool RBLOQUEO2() {
  XB_ROUTINE("RBLOQUEO2");
  return lockWithRetry(LockKind::Record);
}
bool RBLOQUEO() {
  XB_ROUTINE("RBLOQUEO");
  return lockWithRetry(LockKind::File);
}

void APENDIZAR() {
  XB_ROUTINE("APENDIZAR");
  for (;;) {
    db::appendBlank();
    if (!db::netErr()) return;
    CARTEL_1("Problemas Insertando En Tabla " + xb::upper(db::alias()));
  }
}

}  // namespace tolvo
