// F3 and F4 while the register edits: F3 ends the entry, F4 the accumulated points.
#include <string>

#include "tolvo/base/acceso.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/form.h"
#include "tolvo/base/bind/get_read.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/red.h"
#include "tolvo/customers/customers.h"
#include "tolvo/customers/panza.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
constexpr int kPointsTask = 93;
constexpr int kPointsWidth = 9;
constexpr const char* kQuestionField = "ES_OK";  // the answer field of the question box
}  // namespace

namespace cli {
// The points box: its frame in its own colour, the label and the field in the form's.
constexpr Box kPuntajeBox{11, 28, 13, 55};
constexpr FormItem kPuntaje[] = {
    {.row = 12, .col = at(30), .label = "Puntaje Actual", .var = "NUMTAR22"},
};
constexpr Form kPuntajeForm{.items = kPuntaje, .frameColour = "g+/b", .saved = kPuntajeBox,
                            .frame = kPuntajeBox};
}  // namespace cli

void TOCADO(xb::Value, xb::Value, xb::Value) {
  XB_ROUTINE("TOCADO");
  if (xb::upper(gr::activeVar()) != kQuestionField) gr::clearGets();
}

void MO_PU(xb::Value, xb::Value, xb::Value) {
  XB_ROUTINE("MO_PU");
  if (!PUEDE(kPointsTask)) return;
  gr::clearGets();  // the form's entry ends when the box is done

  // The points as stored now: a sale at another workstation may have added some since the
  // form was loaded.
  const bool onRecord = !db::eof();
  if (onRecord) REFRESCA();
  const xb::Value stored = db::field("NUMTAR2");
  std::string points = stored.isText() ? stored.str.substr(0, kPointsWidth) : std::string();
  points.resize(kPointsWidth, ' ');
  const HostVar typed("NUMTAR22");
  typed.set(xb::Value::text(points));
  // The box comes down however the read ends, an error included.
  readForm(cli::kPuntajeForm);

  if (con::lastKey() == con::key::Esc) return;
  // On the new-customer position there is no record yet: the points go with the customer
  // when it is saved.
  if (!onRecord) return;
  RBLOQUEO2();
  db::replace("NUMTAR2", typed.valueOr(xb::Value::text(points)));
  db::commitAll();
  db::unlock();
}

}  // namespace tolvo
