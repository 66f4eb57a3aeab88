// COMPRAS: the supplier documents of the range into trova_3, their item lines into trova_7
// (totalled per document and product), and with the Kestrum template the purchase book
// kstrcmp.txt with its spreadsheet.
#include <string>

#include "pel2tro2/kestrum/form.h"
#include "pel2tro2/kestrum/kstr_cmp.h"
#include "pel2tro2/step_tables.h"
#include "pel2tro2/steps.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/platform/platform.h"
#include "xbase/table/commands.h"
#include "xbase/term/console.h"
#include "xbase/platform/callstack.h"

namespace pel2tro2 {
namespace {

// The purchase document types the accounting takes; a type is taken when it is a piece of
// this text, so "RE" and "CC" count and so does any two-letter piece across an underscore.
constexpr std::string_view kTiposCompra = "FA_FB_FC_NA_NB_NC_CA_CB_CC_RE_RI";

constexpr const char* kConverter = "plancon kstrcmp kstrcmpo rep_compras_zun";

void appendDocument(const Run& run, xb::WorkArea& t3, xb::WorkArea& mov, xb::WorkArea& prov) {
  using steps2::copy;
  t3.appendBlank();
  t3.put("ID_SUC", xb::Value::number(run.SUSU, 10, 0));
  copy(t3, "ID_COMPRA", mov, "ID_COMPRA");
  copy(t3, "TIP_COM", mov, "TIPO");
  copy(t3, "NUM_COM", mov, "NUMERO");
  copy(t3, "COD_PROV", mov, "CODIGO");
  copy(t3, "NOM_PROV", prov, "NOMBRE");
  copy(t3, "CUIT", prov, "CUIT");
  // Expense type 4 is accessories; everything else is medicines.
  xb::Value gravado = mov.get("GRAVADO");
  t3.put(mov.get("TIPOGASTOX").num == 4 ? "GRAV_ACC" : "GRAV_MED", gravado);
  t3.put("GRAVADO", gravado);
  copy(t3, "EXENTO", mov, "EXENTO");
  copy(t3, "IVA", mov, "IVA");
  copy(t3, "IVA3337", mov, "IVA3337");
  copy(t3, "RET_IB_F", mov, "IB");
  copy(t3, "RET_IB_P", mov, "IBP");
  copy(t3, "RET_IVA", mov, "IB1");
  copy(t3, "RET_GAN", mov, "IB2");
  copy(t3, "TOTAL", mov, "IMPORTE");
  copy(t3, "DESCUENTO", mov, "DESCUENTO");
  copy(t3, "FECHA", mov, "FEC_REAL");
  copy(t3, "FEC_PRES", mov, "FECHA");
  copy(t3, "FEC_FACT", mov, "FECHAX");
  copy(t3, "ID_SUC_ORI", mov, "ID_SUC_ORI");
  copy(t3, "TIP_COM_RE", mov, "TIP_COM_RE");
  copy(t3, "NUM_COM_RE", mov, "NUM_COM_RE");
}

void appendItems(const Run& run, xb::WorkArea& t7, xb::WorkArea& items, xb::WorkArea& prod,
                 xb::WorkArea& mov) {
  using steps2::copy;
  const double idCompra = mov.get("ID_COMPRA").num;
  // Soft seek is on: a purchase without lines lands on the next one and the loop ends.
  items.seek(xb::Value::text(xb::strNumber(idCompra, 6, 0)));
  while (!items.eof() && items.get("ID_COMPRA").num == idCompra) {
    t7.appendBlank();
    t7.put("ID_SUC", xb::Value::number(run.SUSU, 10, 0));
    copy(t7, "ID_COMPRA", items, "ID_COMPRA");
    copy(t7, "FECHA", items, "FECHA");
    copy(t7, "HORA", items, "HORA");
    copy(t7, "CODIGO", items, "CODIGO");
    copy(t7, "PRECIO", items, "PRECIO");
    copy(t7, "COSTO", items, "COSTO");
    copy(t7, "CANTIDAD", items, "CANTIDAD");
    copy(t7, "DEPTO", prod, "DEPTO");
    copy(t7, "ID_CONCEPT", items, "ID_CONCEPT");
    copy(t7, "VENDEDOR", items, "VENDEDOR");
    copy(t7, "ID_SUC_ORI", mov, "ID_SUC_ORI");
    items.skip();
  }
}

// One record per document and product, the quantities summed, in key order.
void totalItems() {
  xb::WorkArea& t7 = steps2::open("trova_7", false);
  t7.indexOn("str(id_compra,6)+codigo", "", "trova_7");
  xb::total(t7, "str(id_compra,6)+codigo", {"cantidad"}, "trova_7x");
  t7.zap();
  t7.close();
  xb::fileErase("trova_7.cdx");
  xb::WorkArea& again = steps2::open("trova_7", false);
  xb::appendFrom(again, "trova_7x");
  xb::closeAll();
  xb::fileErase("trova_7x.dbf");
}

void writePurchaseBook(PurchaseBook& book) {
  std::string text = book.KS_0;
  text += kestrum::kCrLf;
  text += book.KS_1;
  // A book that cannot be written must not reach the converter: it would turn the book an
  // earlier run left into this period's spreadsheet. The run goes on with its other files.
  if (!kestrum::writeWhole("kstrcmp.txt", text)) {
    xb::console().qout("No se pudo grabar kstrcmp.txt: no se arma la planilla");
    return;
  }
  xb::console().qout("Armando planilla para ZUN...");
  xb::platform().interpreter().run(kConverter);
}

}  // namespace

void COMPRAS(Run& run) {
  XB_ROUTINE("COMPRAS");
  PurchaseBook book;

  steps2::open("trova_7", false).zap();
  steps2::open("trova_3", false).zap();

  xb::WorkArea& prod = steps2::open("producto", true);
  prod.setIndex({"producto"});
  prod.setOrder("codigo");
  xb::WorkArea& items = steps2::open("compras", true);
  items.setIndex({"compras5"});
  items.setRelation(prod.number(), "codigo");
  xb::WorkArea& prov = steps2::open("proveenc", true);
  prov.setIndex({"proveenc"});
  xb::WorkArea& mov = steps2::open("provemov", true);
  mov.setIndex({"provemo6"});
  mov.setRelation(prov.number(), "upper(codigo)");
  xb::WorkArea& t3 = xb::area("TROVA_3");
  xb::WorkArea& t7 = xb::area("TROVA_7");

  xb::rt().set.softseek = true;
  mov.seek(xb::Value::date(run.FE1));
  while (!mov.eof() && mov.get("FEC_REAL").jd <= run.FE2) {
    const std::string tipo = mov.get("TIPO").str;
    if (tipo.empty() || kTiposCompra.find(tipo) == std::string_view::npos ||
        (mov.get("IMPORTE").num == 0 && !run.ES_QVA)) {
      mov.skip();
      continue;
    }
    if (run.HAY_KSTR) KSTR_CMP(book);
    appendDocument(run, t3, mov, prov);
    appendItems(run, t7, items, prod, mov);
    xb::select(mov.number());
    mov.skip();
  }
  xb::closeAll();

  totalItems();

  if (run.HAY_KSTR && !book.KS_1.empty()) writePurchaseBook(book);
}

}  // namespace pel2tro2
