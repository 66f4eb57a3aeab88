#include "tolvo/base/cartel.h"

#include <cmath>
#include <cstdlib>

#include "tolvo/base/box.h"
#include "tolvo/base/form.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/get_read.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/tecla_n.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
// The one-row notices span columns 5 to 74, the questions of CARTEL_1G the full width; their
// rows follow from the row chosen (Box::around).
constexpr Box kNoticeColumns{0, 5, 0, 74};
constexpr Box kQuestionColumns{0, 0, 0, 79};
constexpr Box kAlertBox = kNoticeColumns.around(12);
// CARTEL_3 saves a wider region than the box it draws, as the suite's own box does: the cells
// it saves but does not touch come back as they were.
constexpr Box kWaitSaved{11, 5, 15, 74};
constexpr Box kWaitBox{11, 10, 15, 70};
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
  OpenBox box(kNoticeColumns.around(r));
  h.TEL_1_X.set(xb::Value::text(box.under()));

  box.draw(kCartel1Colour);
  con::say(r, kMsgCol, MEDIO(QUE, kMsgCentre));
  con::boxLine(xb::alltrim(QUE));
  con::setColor(box.colourBack());  // the notice stands in the caller's colour

  if (ruido) con::tone(kClickHz, 1);
  if (deja) {
    box.keep();  // CARTEL_12 or later output removes it
    return;
  }
  con::tone(kClickHz, 1);
  con::tone(kClickHz, 1);
  con::setEventMask(con::kMaskKeyboard);
  con::inkey(5);
  con::setEventMask(con::kMaskAll);
}

void CARTEL_12() {
  XB_ROUTINE("CARTEL_12");
  const Host& h = host();
  const Box b = kNoticeColumns.around(static_cast<int>(h.TEL_1_FILA.num()));
  const xb::Value saved = h.TEL_1_X.get();
  if (saved.isText()) con::restore(b.top, b.left, b.bottom, b.right, saved.str);
}

void CARTEL_0(std::string QUE) {
  XB_ROUTINE("CARTEL_0");
  OpenBox box(kAlertBox);
  box.draw(kAlertColour);
  con::say(12, kMsgCol, MEDIO(QUE, kMsgCentre));
  con::boxLine(xb::alltrim(QUE));
  // The notice leaves the scheme's normal colour in force, not the caller's.
  box.setColourBack(host().NORMAL.text());
  con::setColor(box.colourBack());
  con::tone(kClickHz, 1);
  con::tone(500, 1);
  con::setEventMask(con::kMaskKeyboard);
  con::inkey(1);
  con::setEventMask(con::kMaskAll);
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

  const HostVar esOk("ES_OK");
  const xb::Value& es = esOk.ref();
  double half = 4;
  if (es.isText()) half = static_cast<double>(es.str.size()) / 2.0;
  else if (es.isNumber()) half = static_cast<double>(xb::strDefault(es).size()) / 2.0;

  const std::string donde = DONDE.value_or("2");
  int r;
  if (donde == "1" || donde == "2" || donde == "3") r = rowFor(donde[0] - '0');
  else r = std::abs(static_cast<int>(xb::valNumber(donde)));

  for (int i = 0; i < 3; ++i) con::tone(kClickHz, 1);

  const int curRow = con::row(), curCol = con::col();
  OpenBox box(kQuestionColumns.around(r));
  box.draw(QUE_CO.value_or(kAlertColour));

  xb::ui::GetListRef setAside;
  const bool nested = gr::countGets() > 0;
  if (nested) setAside = gr::saveGets();

  const std::string prompt = MEDIO(QUE, 38 - half);
  con::say(r, 1, prompt);
  con::boxLine(xb::alltrim(QUE));
  const int fieldCol = 1 + static_cast<int>(prompt.size()) + 1;
  if (PICTU) readField(r, fieldCol, "ES_OK", *PICTU, VALIDAR.value_or(".t."));
  else readField(r, fieldCol, "ES_OK", "@!", "ES_OK $ \"SN\"");
  // The READ emptied GETLIST; a CLEAR GETS here would end the caller's running READ.
  if (nested) gr::restGets(setAside);

  set.escape = true;
  box.close();
  con::setPos(curRow, curCol);

  const xb::Value answer = esOk.get();
  if (PICTU) return answer;
  return xb::Value::logical(answer.isText() && xb::textEquals(answer.str, "S", set.exact));
}

void CARTEL_3(std::string QUE_1, std::string QUE_2, std::string QUE_3,
              std::optional<std::string> QUE_COLOR, std::optional<int> QUE_TECLA) {
  XB_ROUTINE("CARTEL_3");
  con::setCursor(0);
  OpenBox box(kWaitSaved);
  box.draw(QUE_COLOR.value_or(kAlertColour), kWaitBox);
  con::say(12, 11, MEDIO(QUE_1, 30));
  con::say(13, 11, MEDIO(QUE_2, 30));
  con::say(14, 11, MEDIO(QUE_3, 30));
  {
    std::string line;
    for (const std::string* part : {&QUE_1, &QUE_2, &QUE_3})
      if (const std::string t = xb::alltrim(*part); !t.empty()) line += (line.empty() ? "" : " - ") + t;
    con::boxLine(line);
  }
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
  box.close();
  con::setCursor(1);
}

}  // namespace tolvo
