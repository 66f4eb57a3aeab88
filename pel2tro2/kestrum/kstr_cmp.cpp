#include "pel2tro2/kestrum/kstr_cmp.h"

#include <array>
#include <string_view>
#include <vector>

#include "pel2tro2/kestrum/form.h"
#include "tolvo/base/bind/tables.h"
#include "xbase/platform/callstack.h"

namespace pel2tro2 {
namespace {

// How a column's value is written.
enum class Fmt {
  Date,      // dd/mm/yyyy of the run
  Kind,      // "Factura X" / "Credito X"
  NoDash,    // text without "-", padding kept
  Text,      // text as stored
  Amount,    // 16 characters, two decimals
  Constant,  // the source is the text itself
  Empty,     // nothing between the separators
};

enum class Src { Doc, Supplier, None };

struct Column {
  const char* title;
  Src src;
  const char* field;  // field name, or the constant for Fmt::Constant
  Fmt fmt;
};

// Entre Rios: the suite numbers its perception fields PIB1..PIB27, one per jurisdiction or
// regime; every number but 8 feeds a column of its own, and PIB8 is the field the suite's
// purchase entry fills for Entre Rios, so column 34 reads it.
constexpr std::array<Column, 45> kColumns{{
    {"FECHA", Src::Doc, "FECHAX", Fmt::Date},
    {"TIPO", Src::Doc, "TIPO", Fmt::Kind},
    {"NUMERO", Src::Doc, "NUMERO", Fmt::NoDash},
    {"PROVEEDOR", Src::Supplier, "NOMBRE", Fmt::Text},
    {"TIPOIVA", Src::None, "RI", Fmt::Constant},
    {"CUIT", Src::Supplier, "CUIT", Fmt::NoDash},
    {"EXENTO", Src::Doc, "EXENTO", Fmt::Amount},
    {"IVA10.5", Src::Doc, "IVA2", Fmt::Amount},
    {"IVA21", Src::Doc, "IVA", Fmt::Amount},
    {"IB 672/95 CABA", Src::Doc, "PIB25", Fmt::Amount},
    {"IB 672/95 Med. CABA", Src::Doc, "PIB1", Fmt::Amount},
    {"IB DM 1126/93 CABA", Src::Doc, "PIB2", Fmt::Amount},
    {"RG 490/97 Neuquen", Src::Doc, "PIB15", Fmt::Amount},
    {"IB 165/00 0.75% Corrientes", Src::Doc, "PIB7", Fmt::Amount},
    {"Prov. Bs. As.", Src::Doc, "PIB26", Fmt::Amount},
    {"PER_IVA", Src::Doc, "IB1", Fmt::Amount},
    {"IB Mendoza RG 30/99 2%", Src::Doc, "PIB27", Fmt::Amount},
    {"NROCAI", Src::None, "", Fmt::Empty},
    {"VTOCAI", Src::None, "", Fmt::Empty},
    {"GRAVADO", Src::Doc, "GRAVADO", Fmt::Amount},
    {"TOTAL", Src::Doc, "IMPORTE", Fmt::Amount},
    {"BONEXENTO", Src::None, "0", Fmt::Constant},
    {"BONGRAVADO", Src::None, "0", Fmt::Constant},
    {"RECEXENTO", Src::None, "0", Fmt::Constant},
    {"RECGRAVADO", Src::None, "0", Fmt::Constant},
    {"Mendoza RG 30/99 Eticos 2%", Src::Doc, "PIB13", Fmt::Amount},
    {"IB Catamarca RG 38/95  2,5%", Src::Doc, "PIB3", Fmt::Amount},
    {"Per I.B. Salta Res.18/2004 1,5%", Src::Doc, "PIB17", Fmt::Amount},
    {"Perc IB La Rioja RG 100/03 0,5%", Src::Doc, "PIB12", Fmt::Amount},
    {"Perc IB Jujuy", Src::Doc, "PIB10", Fmt::Amount},
    {"Perc IB Chaco", Src::Doc, "PIB4", Fmt::Amount},
    {"Perc IB Formosa", Src::Doc, "PIB9", Fmt::Amount},
    {"Perc IB Misiones", Src::Doc, "PIB14", Fmt::Amount},
    {"Perc IB Entre Rios", Src::Doc, "PIB8", Fmt::Amount},
    {"Perc IB Santiago del Estero", Src::Doc, "PIB22", Fmt::Amount},
    {"Perc IB Tucuman", Src::Doc, "PIB23", Fmt::Amount},
    {"Perc IB San Juan", Src::Doc, "PIB18", Fmt::Amount},
    {"Perc IB San Luis", Src::Doc, "PIB19", Fmt::Amount},
    {"Perc IB Santa Fe", Src::Doc, "PIB21", Fmt::Amount},
    {"Perc IB Cordoba", Src::Doc, "PIB6", Fmt::Amount},
    {"Perc IB La Pampa", Src::Doc, "PIB11", Fmt::Amount},
    {"Perc IB Rio Negro", Src::Doc, "PIB16", Fmt::Amount},
    {"Perc IB Chubut", Src::Doc, "PIB5", Fmt::Amount},
    {"Perc IB Santa Cruz", Src::Doc, "PIB20", Fmt::Amount},
    {"Perc IB Tierra del Fuego", Src::Doc, "PIB24", Fmt::Amount},
}};

std::string withoutDashes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '-') out += c;
  return out;
}

std::string documentKind(const std::string& tipo) {
  std::string out = (!tipo.empty() && tipo.front() == 'F') ? "Factura " : "Credito ";
  if (!tipo.empty()) out += tipo.back();
  return out;
}

}  // namespace

const std::string& purchaseBookHeader() {
  static const std::string header = [] {
    std::string h;
    for (const auto& c : kColumns) {
      h += c.title;
      h += kestrum::kSep;
    }
    return h;
  }();
  return header;
}

namespace {

// The columns' field handles in the two tables, taken once for the step's opening of them
// (kept in the book, which lives as long as the step): the book takes 45 columns of every
// document of the period. A field the table lacks stops the run naming it.
const std::vector<xb::FieldRef>& handles(PurchaseBook& book, int doc, int supplier) {
  auto& c = book.columns;
  if (c.fields.size() != kColumns.size() || c.docGeneration != db::opening(doc) ||
      c.supplierGeneration != db::opening(supplier)) {
    c.fields.clear();
    for (const Column& col : kColumns)
      c.fields.push_back(col.src == Src::Doc        ? db::fieldRef(doc, col.field)
                         : col.src == Src::Supplier ? db::fieldRef(supplier, col.field)
                                                    : xb::FieldRef());
    c.docGeneration = db::opening(doc);
    c.supplierGeneration = db::opening(supplier);
  }
  return c.fields;
}

}  // namespace

int KSTR_CMP(PurchaseBook& book) {
  XB_ROUTINE("KSTR_CMP");
  book.KS_0 = purchaseBookHeader();
  const std::vector<xb::FieldRef>& fields = handles(book, db::area(), db::areaOf("PROVEENC"));
  std::string& line = book.KS_1;
  xb::Value v;
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    const Column& c = kColumns[i];
    if (c.src == Src::None) v = xb::Value();
    else v = fields[i].read();
    switch (c.fmt) {
      case Fmt::Date: line += kestrum::date(v.jd); break;
      case Fmt::Kind: line += documentKind(v.str); break;
      case Fmt::NoDash: line += withoutDashes(v.str); break;
      case Fmt::Text: line += v.str; break;
      case Fmt::Amount: line += kestrum::amount(v.num); break;
      case Fmt::Constant: line += c.field; break;
      case Fmt::Empty: break;
    }
    line += kestrum::kSep;
  }
  line += kestrum::kCrLf;
  return 0;
}

}  // namespace pel2tro2
