// COMPRAS: the supplier documents of the range into trova_3, their item lines into trova_7
// (totalled per document and product), and with the Kestrum template the lines of the
// purchase book.
#include <optional>
#include <string>
#include <vector>

#include "pel2tro2/kestrum/kstr_cmp.h"
#include "pel2tro2/steps.h"
#include "tolvo/base/bind/tables.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/table/commands.h"
#include "xbase/platform/callstack.h"
#include "xbase/table/workarea.h"

namespace pel2tro2 {
namespace {

// The purchase document types the accounting takes; a type is taken when it is a piece of
// this text, so "RE" and "CC" count and so does any two-letter piece across an underscore.
constexpr std::string_view kTiposCompra = "FA_FB_FC_NA_NB_NC_CA_CB_CC_RE_RI";

// Documents walked between two renewals of the read locks of the purchase bags.
constexpr int kDocsPerLock = 256;

// Fields found once per run: the walk copies a few dozen fields for every document and line.
using Field = xb::FieldRef;

// Field TO of DST takes field FROM of SRC.
struct Copy {
  Field to, from;
  void operator()() const { to.put(from.get()); }
};

struct Documento {
  Field idSuc, tipoGasto, gravado, gravAcc, gravMed, gravadoT3;
  std::vector<Copy> before, after;  // the copies before and after the taxed amounts
  Documento(xb::WorkArea& t3, xb::WorkArea& mov, xb::WorkArea& prov)
      : idSuc(t3, "ID_SUC"), tipoGasto(mov, "TIPOGASTOX"), gravado(mov, "GRAVADO"),
        gravAcc(t3, "GRAV_ACC"), gravMed(t3, "GRAV_MED"), gravadoT3(t3, "GRAVADO") {
    auto add = [&](std::vector<Copy>& v, const char* to, xb::WorkArea& src, const char* from) {
      v.push_back({Field(t3, to), Field(src, from)});
    };
    add(before, "ID_COMPRA", mov, "ID_COMPRA");
    add(before, "TIP_COM", mov, "TIPO");
    add(before, "NUM_COM", mov, "NUMERO");
    add(before, "COD_PROV", mov, "CODIGO");
    add(before, "NOM_PROV", prov, "NOMBRE");
    add(before, "CUIT", prov, "CUIT");
    add(after, "EXENTO", mov, "EXENTO");
    add(after, "IVA", mov, "IVA");
    add(after, "IVA3337", mov, "IVA3337");
    add(after, "RET_IB_F", mov, "IB");
    add(after, "RET_IB_P", mov, "IBP");
    add(after, "RET_IVA", mov, "IB1");
    add(after, "RET_GAN", mov, "IB2");
    add(after, "TOTAL", mov, "IMPORTE");
    add(after, "DESCUENTO", mov, "DESCUENTO");
    add(after, "FECHA", mov, "FEC_REAL");
    add(after, "FEC_PRES", mov, "FECHA");
    add(after, "FEC_FACT", mov, "FECHAX");
    add(after, "ID_SUC_ORI", mov, "ID_SUC_ORI");
    add(after, "TIP_COM_RE", mov, "TIP_COM_RE");
    add(after, "NUM_COM_RE", mov, "NUM_COM_RE");
  }
};

void appendDocument(const Run& run, xb::WorkArea& t3, const Documento& d) {
  t3.appendBlank();
  d.idSuc.put(xb::Value::number(run.SUSU, 10, 0));
  for (const Copy& c : d.before) c();
  // Expense type 4 is accessories; everything else is medicines.
  xb::Value gravado = d.gravado.get();
  (d.tipoGasto.get().num == 4 ? d.gravAcc : d.gravMed).put(gravado);
  d.gravadoT3.put(gravado);
  for (const Copy& c : d.after) c();
}

struct ItemLines {
  Field idSuc, idCompraMov, idCompraItem;
  std::vector<Copy> copies;
  ItemLines(xb::WorkArea& t7, xb::WorkArea& items, xb::WorkArea& prod, xb::WorkArea& mov)
      : idSuc(t7, "ID_SUC"), idCompraMov(mov, "ID_COMPRA"), idCompraItem(items, "ID_COMPRA") {
    auto add = [&](const char* to, xb::WorkArea& src, const char* from) {
      copies.push_back({Field(t7, to), Field(src, from)});
    };
    add("ID_COMPRA", items, "ID_COMPRA");
    add("FECHA", items, "FECHA");
    add("HORA", items, "HORA");
    add("CODIGO", items, "CODIGO");
    add("PRECIO", items, "PRECIO");
    add("COSTO", items, "COSTO");
    add("CANTIDAD", items, "CANTIDAD");
    add("DEPTO", prod, "DEPTO");
    add("ID_CONCEPT", items, "ID_CONCEPT");
    add("VENDEDOR", items, "VENDEDOR");
    add("ID_SUC_ORI", mov, "ID_SUC_ORI");
  }
};

void appendItems(const Run& run, xb::WorkArea& t7, xb::WorkArea& items, const ItemLines& l) {
  const double idCompra = l.idCompraMov.get().num;
  // Soft seek is on: a purchase without lines lands on the next one and the loop ends.
  items.seek(xb::Value::text(xb::strNumber(idCompra, 6, 0)));
  while (!items.eof() && l.idCompraItem.get().num == idCompra) {
    t7.appendBlank();
    l.idSuc.put(xb::Value::number(run.SUSU, 10, 0));
    for (const Copy& c : l.copies) c();
    items.skip();
  }
}

// One record per document and product, the quantities summed, in key order.
void totalItems() {
  xb::WorkArea& t7 = xb::openArea("trova_7", {}, false);
  t7.indexOn("str(id_compra,6)+codigo", "", "trova_7");
  xb::total(t7, "str(id_compra,6)+codigo", {"cantidad"}, "trova_7x");
  t7.zap();
  t7.close();
  xb::fileErase("trova_7.cdx");
  xb::WorkArea& again = xb::openArea("trova_7", {}, false);
  xb::appendFrom(again, "trova_7x", {}, /*readAhead=*/true);  // our own table, only read
  xb::closeAll();
  xb::fileErase("trova_7x.dbf");
}

}  // namespace

PurchaseBook COMPRAS(const Run& run) {
  XB_ROUTINE("COMPRAS");
  PurchaseBook book;

  xb::openArea("trova_7", {}, false).zap();
  xb::openArea("trova_3", {}, false).zap();

  xb::WorkArea& prod = xb::openArea("producto", {}, true);
  prod.setIndex({"producto"});
  prod.setOrder("codigo");
  xb::WorkArea& items = xb::openArea("compras", {}, true);
  items.setIndex({"compras5"});
  items.setRelation(prod.number(), "codigo");
  xb::WorkArea& prov = xb::openArea("proveenc", {}, true);
  prov.setIndex({"proveenc"});
  xb::WorkArea& mov = xb::openArea("provemov", {}, true);
  mov.setIndex({"provemo6"});
  mov.setRelation(prov.number(), "upper(codigo)");
  xb::WorkArea& t3 = xb::area("TROVA_3");
  xb::WorkArea& t7 = xb::area("TROVA_7");

  const Documento documento(t3, mov, prov);
  const ItemLines itemLines(t7, items, prod, mov);
  const Field fecReal(mov, "FEC_REAL"), tipoMov(mov, "TIPO"), importe(mov, "IMPORTE");

  xb::rt().set.softseek = true;
  // The purchase tables are only read here: stretches of the walk under one read lock per
  // bag, records from the read-ahead window; the locks are renewed every few documents so
  // that workstations writing them wait no longer than one stretch.
  std::optional<db::ReadWalk> walk(std::in_place,
                                      std::vector<int>{mov.number(), items.number(), prod.number(), prov.number()},
                                      kDocsPerLock);
  db::forEachInPeriod(mov, fecReal, run.FE1, run.FE2, &*walk, [&] {
    const std::string tipo = tipoMov.get().str;
    if (tipo.empty() || kTiposCompra.find(tipo) == std::string_view::npos ||
        (importe.get().num == 0 && !run.ES_QVA))
      return;
    if (run.HAY_KSTR) KSTR_CMP(book);
    appendDocument(run, t3, documento);
    appendItems(run, t7, items, itemLines);
  });
  walk.reset();  // before the bags close
  xb::closeAll();

  totalItems();

  return book;
}

}  // namespace pel2tro2
