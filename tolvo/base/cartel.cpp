#include "tolvo/base/cartel.h"

#include <cmath>
#include <cstdlib>

#include "tolvo/base/con.h"
#include "tolvo/base/getread.h"
#include "tolvo/base/host.h"
#include "tolvo/base/tecla_n.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
// Boxes of one row span columns 5 to 74; CARTEL_1G takes the full width.
constexpr int kBoxLeft = 5, kBoxRight = 74;
constexpr int kMsgCol = 6;
constexpr double kMsgCentre = 34;  // MEDIO on 34 from column 6 centres near column 40
constexpr const char* kCartel1Colour = "gr+/b";
constexpr const char* kAlertColour = "gr+/r";
constexpr double kClickHz = 3000;

bool exactOff() { return !xb::rt().set.exact; }

// Row of CARTEL_1 / CARTEL_1G for "1", "2", "3" (2, 12, 22).
int rowFor(int choice) { return choice == 1 ? 2 : choice == 2 ? 12 : 22; }
}  // namespace

std::string MEDIO(std::string QUE, double LARGO) {
  XB_ROUTINE("MEDIO");
  std::string t = xb::alltrim(QUE);
  const double pad = std::trunc(LARGO - static_cast<double>(t.size()) / 2.0);
  if (pad > 0) t.insert(0, static_cast<std::size_t>(pad), ' ');
  return t;
}

int MEDIO_1(std::string QUE, double LARGO, int LINEA, std::optional<std::string> QUECO) {
  XB_ROUTINE("MEDIO_1");
  std::string t = xb::alltrim(QUE).substr(0, 78);
  const int col = static_cast<int>(std::trunc(LARGO - static_cast<double>(t.size()) / 2.0));
  if (QUECO) con::say(LINEA, col, t, *QUECO);
  else con::say(LINEA, col, t);
  return 0;
}

void CARTEL_1(std::string QUE, std::optional<bool> DEJA, std::optional<std::string> DONDE2,
              std::optional<bool> RUIDO) {
  XB_ROUTINE("CARTEL_1");
  const bool deja = DEJA.value_or(false);
  const bool ruido = RUIDO.value_or(true);
  const std::string donde = DONDE2.value_or("2");
  const bool exact = !exactOff();
  const Host& h = host();
  for (int choice = 1; choice <= 3; ++choice) {
    if (xb::textEquals(donde, std::to_string(choice), exact)) {
      h.TEL_1_FILA = rowFor(choice);
      break;
    }
  }
  const int r = static_cast<int>(h.TEL_1_FILA.num());
  const std::string colour = con::color();
  const std::string under = con::save(r - 1, kBoxLeft, r + 1, kBoxRight);
  h.TEL_1_X.set(xb::Value::text(under));

  con::setColor(kCartel1Colour);
  con::clear(r - 1, kBoxLeft, r + 1, kBoxRight);
  con::frame(r - 1, kBoxLeft, r + 1, kBoxRight);
  con::say(r, kMsgCol, MEDIO(QUE, kMsgCentre));
  con::setColor(colour);

  if (ruido) con::tone(kClickHz, 1);
  if (deja) return;
  con::tone(kClickHz, 1);
  con::tone(kClickHz, 1);
  con::setEventMask(con::kMaskKeyboard);
  con::inkey(5);
  con::setEventMask(con::kMaskAll);
  con::restore(r - 1, kBoxLeft, r + 1, kBoxRight, under);
}

void CARTEL_12() {
  XB_ROUTINE("CARTEL_12");
  const Host& h = host();
  const int r = static_cast<int>(h.TEL_1_FILA.num());
  const xb::Value saved = h.TEL_1_X.get();
  if (saved.isText()) con::restore(r - 1, kBoxLeft, r + 1, kBoxRight, saved.str);
}

void CARTEL_0(std::string QUE) {
  XB_ROUTINE("CARTEL_0");
  const std::string under = con::save(11, kBoxLeft, 13, kBoxRight);
  con::setColor(kAlertColour);
  con::clear(11, kBoxLeft, 13, kBoxRight);
  con::frame(11, kBoxLeft, 13, kBoxRight);
  con::say(12, kMsgCol, MEDIO(QUE, kMsgCentre));
  con::setColor(host().NORMAL.text());
  con::tone(kClickHz, 1);
  con::tone(500, 1);
  con::setEventMask(con::kMaskKeyboard);
  con::inkey(1);
  con::setEventMask(con::kMaskAll);
  con::restore(11, kBoxLeft, 13, kBoxRight, under);
}

xb::Value CARTEL_1G(std::string QUE, xb::Value RESP, std::optional<std::string> DONDE,
                    std::optional<std::string> PICTU, std::optional<std::string> VALIDAR,
                    std::optional<bool> ESCAPE_OFF, std::optional<std::string> QUE_CO) {
  XB_ROUTINE("CARTEL_1G");
  xb::PrivateScope scope;
  xb::Settings& set = xb::rt().set;
  xb::Memvars& mv = xb::memvars();
  // ES_OK is the box's own variable: the answer field edits it by name and a VALID text
  // (the operator check) reads it.
  if (RESP.isNil()) {
    set.escape = false;  // without an initial answer there is nothing for Esc to return
    mv.makePrivate("ES_OK", xb::Value::text(" "));
  } else {
    mv.makePrivate("ES_OK", RESP);
  }
  if (ESCAPE_OFF.value_or(false)) set.escape = false;

  const xb::Value& es = *mv.find("ES_OK");
  double half = 4;
  if (es.isText()) half = static_cast<double>(es.str.size()) / 2.0;
  else if (es.isNumber()) half = static_cast<double>(xb::strDefault(es).size()) / 2.0;

  const std::string donde = DONDE.value_or("2");
  int r;
  if (donde == "1" || donde == "2" || donde == "3") r = rowFor(donde[0] - '0');
  else r = std::abs(static_cast<int>(xb::valNumber(donde)));

  for (int i = 0; i < 3; ++i) con::tone(kClickHz, 1);

  const int curRow = con::row(), curCol = con::col();
  const std::string colour = con::color();
  const std::string under = con::save(r - 1, 0, r + 1, 79);

  con::setColor(QUE_CO.value_or(kAlertColour));
  con::clear(r - 1, 0, r + 1, 79);
  con::frame(r - 1, 0, r + 1, 79);

  xb::ui::GetListRef setAside;
  const bool nested = gr::countGets() > 0;
  if (nested) setAside = gr::saveGets();

  const std::string prompt = MEDIO(QUE, 38 - half);
  con::say(r, 1, prompt);
  const int fieldCol = 1 + static_cast<int>(prompt.size()) + 1;
  if (PICTU) gr::readOne(r, fieldCol, "ES_OK", *PICTU, VALIDAR.value_or(".t."));
  else gr::readOne(r, fieldCol, "ES_OK", "@!", "ES_OK $ \"SN\"");
  // The READ emptied GETLIST; a CLEAR GETS here would end the caller's running READ.
  if (nested) gr::restGets(setAside);

  set.escape = true;
  con::setColor(colour);
  con::restore(r - 1, 0, r + 1, 79, under);
  con::setPos(curRow, curCol);

  const xb::Value answer = *mv.find("ES_OK");
  if (PICTU) return answer;
  return xb::Value::logical(answer.isText() && xb::textEquals(answer.str, "S", set.exact));
}

void CARTEL_3(std::string QUE_1, std::string QUE_2, std::string QUE_3,
              std::optional<std::string> QUE_COLOR, std::optional<int> QUE_TECLA) {
  XB_ROUTINE("CARTEL_3");
  const std::string colour = con::color();
  con::setCursor(0);
  const std::string under = con::save(11, kBoxLeft, 15, kBoxRight);
  con::setColor(QUE_COLOR.value_or(kAlertColour));
  con::clear(11, 10, 15, 70);
  con::frame(11, 10, 15, 70);
  con::say(12, 11, MEDIO(QUE_1, 30));
  con::say(13, 11, MEDIO(QUE_2, 30));
  con::say(14, 11, MEDIO(QUE_3, 30));
  con::tone(kClickHz, 1);
  con::tone(1000, 1);
  if (QUE_TECLA) {
    // Only the awaited key closes the box; hot keys do not run here. Without a terminal
    // (an unattended run) no key can ever come: the box does not wait.
    while (con::interactive() && con::inkey(0.05) != *QUE_TECLA) {
    }
  } else {
    for (;;) {
      const int k = TECLA_N();
      if (k > 0 && k < 1000 && k != con::key::Up && k != con::key::Down) break;
    }
  }
  con::setColor(colour);
  con::restore(11, kBoxLeft, 15, kBoxRight, under);
  con::setCursor(1);
}

}  // namespace tolvo
