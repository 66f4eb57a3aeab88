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

namespace pel2tro2 {
namespace {

// The purchase document types the accounting takes; a type is taken when it is a piece of
// this text, so "RE" and "CC" count and so does any two-letter piece across an underscore.
constexpr std::string_view kTiposCompra = "FA_FB_FC_NA_NB_NC_CA_CB_CC_RE_RI";

// Documents walked between two renewals of the read locks of the purchase bags.
constexpr int kDocsPerLock = 256;

// Fields found once per run: the walk copies a few dozen fields for every document and line.
using Field = xb::FieldRef;
using Copy = db::FieldCopy;

struct DocumentFields {
  Field idSuc, tipoGasto, gravado, gravAcc, gravMed, gravadoT3;
  std::vector<Copy> before, after;  // the copies before and after the taxed amounts
  DocumentFields(int t3, int mov, int prov)
      : idSuc(db::fieldRef(t3, "ID_SUC")), tipoGasto(db::fieldRef(mov, "TIPOGASTOX")),
        gravado(db::fieldRef(mov, "GRAVADO")), gravAcc(db::fieldRef(t3, "GRAV_ACC")),
        gravMed(db::fieldRef(t3, "GRAV_MED")), gravadoT3(db::fieldRef(t3, "GRAVADO")) {
    auto add = [&](std::vector<Copy>& v, const char* to, int src, const char* from) {
      v.push_back({db::fieldRef(t3, to), db::fieldRef(src, from)});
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

void appendDocument(const Run& run, int t3, const DocumentFields& d) {
  db::select(t3);
  db::appendBlankOrStop();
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
  ItemLines(int t7, int items, int prod, int mov)
      : idSuc(db::fieldRef(t7, "ID_SUC")), idCompraMov(db::fieldRef(mov, "ID_COMPRA")),
        idCompraItem(db::fieldRef(items, "ID_COMPRA")) {
    auto add = [&](const char* to, int src, const char* from) {
      copies.push_back({db::fieldRef(t7, to), db::fieldRef(src, from)});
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

void appendItems(const Run& run, int t7, int items, const ItemLines& l) {
  const double idCompra = l.idCompraMov.get().num;
  db::select(items);
  // Soft seek is on: a purchase without lines lands on the next one and the loop ends.
  for (db::seek(xb::Value::text(xb::strNumber(idCompra, 6, 0)));
       !db::eof() && l.idCompraItem.get().num == idCompra; db::select(items), db::skip()) {
    db::select(t7);
    db::appendBlankOrStop();
    l.idSuc.put(xb::Value::number(run.SUSU, 10, 0));
    for (const Copy& c : l.copies) c();
  }
}

// One record per document and product, the quantities summed, in key order.
void totalItems() {
  db::useNew("trova_7", db::Open::Exclusive);
  db::indexOn("str(id_compra,6)+codigo", "trova_7");
  db::totalTo("str(id_compra,6)+codigo", {"cantidad"}, "trova_7x");
  db::zap();
  db::close();
  db::fileErase("trova_7.cdx");
  db::useNew("trova_7", db::Open::Exclusive);
  db::appendFrom("trova_7x");
  db::closeAll();
  db::fileErase("trova_7x.dbf");
}

}  // namespace

PurchaseBook COMPRAS(const Run& run) {
  XB_ROUTINE("COMPRAS");
  PurchaseBook book;

  const int t7 = db::useNewAndZap("trova_7"), t3 = db::useNewAndZap("trova_3");

  const int prod = db::useNew("producto", db::Open::Shared, "producto", "codigo");
  const int items = db::useNew("compras", db::Open::Shared, "compras5");
  db::setRelation("codigo", prod);
  const int prov = db::useNew("proveenc", db::Open::Shared, "proveenc");
  const int mov = db::useNew("provemov", db::Open::Shared, "provemo6");
  db::setRelation("upper(codigo)", prov);

  const DocumentFields documentFields(t3, mov, prov);
  const ItemLines itemLines(t7, items, prod, mov);
  const Field fecReal = db::fieldRef(mov, "FEC_REAL"), tipoMov = db::fieldRef(mov, "TIPO"),
              importe = db::fieldRef(mov, "IMPORTE");

  xb::rt().set.softseek = true;
  // The purchase tables are only read here: stretches of the walk under one read lock per
  // bag, records from the read-ahead window; the locks are renewed every few documents so
  // that workstations writing them wait no longer than one stretch.
  std::optional<db::ReadWalk> walk(std::in_place, std::vector<int>{mov, items, prod, prov}, kDocsPerLock);
  db::forEachInPeriod(mov, fecReal, run.FE1, run.FE2, &*walk, [&] {
    const std::string tipo = tipoMov.get().str;
    if (tipo.empty() || kTiposCompra.find(tipo) == std::string_view::npos ||
        (importe.get().num == 0 && !run.ES_QVA))
      return;
    if (run.HAY_KSTR) KSTR_CMP(book);
    appendDocument(run, t3, documentFields);
    appendItems(run, t7, items, itemLines);
  });
  walk.reset();  // before the bags close
  db::closeAll();

  totalItems();

  return book;
}

}  // namespace pel2tro2
