/*
 * Prepares each traceability test: base setup, routine registration, then the host's traceability
 * variables reset to blank texts of fixed widths and empty dates, plus the sale program's date and
 * confirm switches. Helpers open the product table, write the business-date table that ARCH_FECHA
 * names, read host variables back with a type check, and drain the keyboard buffer.
 */
#include "traza_fixture.h"

#include "tolvo/base/bind/host.h"
#include "tolvo/traceability/traza.h"
#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace tolvo::test {

void TrazaTest::SetUp() {
  BaseTest::SetUp();
  registerTraceabilityRoutines();
  const Host& h = host();
  h.TRAZA_TZ.set(T(""));
  // The blank widths are what the tests read back: TRAZA_SE starts at 20 characters, and
  // LEN(TRAZA_SE) still gives 20 after a parse.
  h.TRAZA_CB.set(xb::Value::text(std::string(14, ' ')));
  h.TRAZA_SE.set(xb::Value::text(std::string(20, ' ')));
  h.TRAZA_LO.set(xb::Value::text(std::string(10, ' ')));
  h.TRAZA_VE.set(xb::Value::date(0));
  h.TRAZA_OK.set(L(false));
  h.ULT_LOTE.set(xb::Value::text(std::string(10, ' ')));
  h.ULT_VENC.set(xb::Value::date(0));
  h.NORMAL = "W+/B";
  // The sale program's switches: dd/mm/yyyy dates, confirm on (a full field waits for its
  // Enter).
  xb::rt().set.dateFormat = xb::DateFormat::British;
  xb::rt().set.century = true;
  xb::rt().set.confirm = true;
}

void TrazaTest::abrirProducto(const std::vector<std::vector<xb::Value>>& filas) {
  makeTable("producto", {{"TRAZA", 'C', 1, 0}, {"TRAZA_F", 'C', 1, 0}, {"CODPROD", 'C', 13, 0},
                         {"CODVAR", 'N', 13, 0}, {"DESCRIP", 'C', 30, 0}},
            filas);
  xb::useArea("producto", "PRODUCTO", /*shared=*/true);
  xb::area().goTop();
}

void TrazaTest::fechaNegocio(int y, int m, int d) {
  makeTable("fecha", {{"FECHA", 'D', 8, 0}}, {{D(y, m, d)}});
  host().ARCH_FECHA = "fecha";
}

std::string TrazaTest::texto(const char* var) const {
  const xb::Value v = HostVar(var).get();
  EXPECT_TRUE(v.isText()) << var;
  return v.str;
}

int32_t TrazaTest::fecha(const char* var) const {
  const xb::Value v = HostVar(var).get();
  EXPECT_TRUE(v.isDate()) << var;
  return v.jd;
}

std::vector<int> TrazaTest::teclasPendientes() {
  std::vector<int> k;
  while (int c = xb::console().keys().inkey()) k.push_back(c);
  return k;
}

}  // namespace tolvo::test
