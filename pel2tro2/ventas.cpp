// VENTAS: the sales step. Walks the sale headers of the range in date order and writes
// trova_1 (documents with their payments and Z closure) and trova_2 (items and rounding
// records); then reconciles the Z closures (ajuste_z.txt), builds the payment summary
// trova_6 with its signed detail trova_6o and, for ZORAFE, compacts the N1 documents.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "pel2tro2/referencia.h"
#include "pel2tro2/steps.h"
#include "pel2tro2/ventas.h"
#include "pel2tro2/register.h"
#include "tolvo/base/str_0.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/term/console.h"
#include "xbase/platform/callstack.h"

namespace pel2tro2 {

namespace {

// One payment of a document: type, code, amount (the defaults before any entry is read).
struct Payment {
  std::string tipo;
  std::string desc;
  double imp = 0;
};

// Start (1-based) of payment entry N in DESGLOSE: entry 1 at position 1, entry k at the
// k-th "{"; 0 when there is none.
std::size_t entryStart(std::string_view desglose, int n) {
  if (n == 1) return 1;
  int seen = 0;
  for (std::size_t i = 0; i < desglose.size(); ++i) {
    if (desglose[i] == '{' && ++seen == n) return i + 1;
  }
  return 0;
}

// Every field handle of the walk, resolved once after the tables are open.
struct Fields {
  // compenca
  xb::FieldRef fecha, compte, numero, ptoVta, horax, cajero, vendedor, nominal, descOs, coseg,
      coseg2, liquidac, efecti, haypagos, cliente, comptex, nuFiscal, nfac, perIbr, iva;
  // pagos
  xb::FieldRef desglose, autoriz, lote[3], cupon[3], auto_[3];
  // compitem
  xb::FieldRef iCompte, iNumero, iCodigo, iBono, iPrecU, iNeto, iCantid, iMontof, iCosegu, iNut,
      iDescrip;
  xb::FieldRef iDepto;                       // compitem, key into deptos
  xb::FieldRef ctaId;                        // cta_mad
  xb::FieldRef nombre, documento, cuit, ibr, tar1;  // reg_afi
  int aPagos = 0, aRegAfi = 0;
  // Small reference tables, read once (see referencia.h). Field positions as listed.
  std::unique_ptr<SmallTable> deptos;    // CODEPTO, DESDEPTO, IVA
  std::unique_ptr<SmallTable> producto;  // CODVAR
  std::unique_ptr<SmallTable> liquida;   // DESCRIP, ID_COS1, ID_COS2, COSE2, ID_ENTI
  std::unique_ptr<SmallTable> entidad;   // ID_MANDATA
  // Department of an item by its number: a few dozen departments for a million items.
  mutable std::unordered_map<double, const std::vector<xb::Value>*> byDepartment;
  const std::vector<xb::Value>& department(double n) const {
    auto it = byDepartment.find(n);
    if (it == byDepartment.end())
      it = byDepartment.emplace(n, &deptos->find(xb::Value::text(xb::strNumber(n, 4, 0)))).first;
    return *it->second;
  }
  // trova_1
  struct T1 {
    xb::FieldRef idSuc, compte, numero, numerox, fecha, hora, cajero, vendedor, bruto, os, cosegu,
        cosegu2, liquidac, nomLiq, idCos1, idCos2, idEnti, idMandata, efectivo, tipopago[3],
        descPago[3], impPago[3], tarLot[3], tarCup[3], tarAut[3], tarPos[3], tarTer[3],
        tarCie[3], recTar, idCtaMad, cuenta, subcta, neto, perIbr, iva, gravado, zeta, codcli,
        razon, documento, cuit, ib, aliPerib, fa, fb, nuFiscal, ptoVta;
  } t1;
  // trova_2
  struct T2 {
    xb::FieldRef idSuc, compte, numero, fecha, codigo, pu, netoUnit, cantid, codbar, idDepto,
        descDepto, iva, os, coseg, nut, fa, fb, nuFiscal, ptoVta;
  } t2;
};

std::string suffix(int k) { return k == 0 ? std::string() : std::to_string(k + 1); }

// A field handle of the walk and the name it is taken by.
template <class Owner>
struct Named {
  xb::FieldRef Owner::*member;
  const char* name;
};

template <class Owner, std::size_t N>
void take(Owner& o, int area, const Named<Owner> (&fields)[N]) {
  for (const Named<Owner>& f : fields) o.*f.member = db::fieldRef(area, f.name);
}

using F = Fields;
constexpr Named<F> kCompenca[] = {
    {&F::fecha, "FECHA"}, {&F::compte, "COMPTE"}, {&F::numero, "NUMERO"}, {&F::ptoVta, "PTO_VTA"},
    {&F::horax, "HORAX"}, {&F::cajero, "CAJERO"}, {&F::vendedor, "VENDEDOR"}, {&F::nominal, "NOMINAL"},
    {&F::descOs, "DESC_OS"}, {&F::coseg, "COSEG"}, {&F::coseg2, "COSEG2"}, {&F::liquidac, "LIQUIDAC"},
    {&F::efecti, "EFECTI"}, {&F::haypagos, "HAYPAGOS"}, {&F::cliente, "CLIENTE"}, {&F::comptex, "COMPTEX"},
    {&F::nuFiscal, "NU_FISCAL"}, {&F::nfac, "NFAC"}, {&F::perIbr, "PER_IBR"}, {&F::iva, "IVA"},
};
constexpr Named<F> kPagos[] = {{&F::desglose, "DESGLOSE"}, {&F::autoriz, "AUTORIZ"}};
constexpr Named<F> kCompitem[] = {
    {&F::iCompte, "COMPTE"}, {&F::iNumero, "NUMERO"}, {&F::iCodigo, "CODIGO"}, {&F::iBono, "BONO"},
    {&F::iPrecU, "PREC_U"}, {&F::iNeto, "NETO"}, {&F::iCantid, "CANTID"}, {&F::iMontof, "MONTOF"},
    {&F::iCosegu, "COSEGU"}, {&F::iNut, "NUT"}, {&F::iDescrip, "DESCRIP"}, {&F::iDepto, "DEPTO"},
};
constexpr Named<F> kCtaMad[] = {{&F::ctaId, "ID"}};
constexpr Named<F> kRegAfi[] = {
    {&F::nombre, "NOMBRE"}, {&F::documento, "DOCUMENTO"}, {&F::cuit, "CUIT"}, {&F::ibr, "IBR"}, {&F::tar1, "TAR1"},
};
using T1 = Fields::T1;
constexpr Named<T1> kTrova1[] = {
    {&T1::idSuc, "ID_SUC"}, {&T1::compte, "COMPTE"}, {&T1::numero, "NUMERO"}, {&T1::numerox, "NUMEROX"}, {&T1::fecha, "FECHA"},
    {&T1::hora, "HORA"}, {&T1::cajero, "CAJERO"}, {&T1::vendedor, "VENDEDOR"}, {&T1::bruto, "BRUTO"}, {&T1::os, "OS"},
    {&T1::cosegu, "COSEGU"}, {&T1::cosegu2, "COSEGU2"}, {&T1::liquidac, "LIQUIDAC"}, {&T1::nomLiq, "NOM_LIQ"}, {&T1::idCos1, "ID_COS1"},
    {&T1::idCos2, "ID_COS2"}, {&T1::idEnti, "ID_ENTI"}, {&T1::idMandata, "ID_MANDATA"}, {&T1::efectivo, "EFECTIVO"}, {&T1::recTar, "REC_TAR"},
    {&T1::idCtaMad, "ID_CTA_MAD"}, {&T1::cuenta, "CUENTA"}, {&T1::subcta, "SUBCTA"}, {&T1::neto, "NETO"}, {&T1::perIbr, "PER_IBR"},
    {&T1::iva, "IVA"}, {&T1::gravado, "GRAVADO"}, {&T1::zeta, "ZETA"}, {&T1::codcli, "CODCLI"}, {&T1::razon, "RAZON"},
    {&T1::documento, "DOCUMENTO"}, {&T1::cuit, "CUIT"}, {&T1::ib, "IB"}, {&T1::aliPerib, "ALI_PERIB"}, {&T1::fa, "FA"},
    {&T1::fb, "FB"}, {&T1::nuFiscal, "NU_FISCAL"}, {&T1::ptoVta, "PTO_VTA"},
};
using T2 = Fields::T2;
constexpr Named<T2> kTrova2[] = {
    {&T2::idSuc, "ID_SUC"}, {&T2::compte, "COMPTE"}, {&T2::numero, "NUMERO"},
    {&T2::fecha, "FECHA"}, {&T2::codigo, "CODIGO"}, {&T2::pu, "PU"},
    {&T2::netoUnit, "NETO_UNIT"}, {&T2::cantid, "CANTID"}, {&T2::codbar, "CODBAR"},
    {&T2::idDepto, "ID_DEPTO"}, {&T2::descDepto, "DESC_DEPTO"}, {&T2::iva, "IVA"},
    {&T2::os, "OS"}, {&T2::coseg, "COSEG"}, {&T2::nut, "NUT"},
    {&T2::fa, "FA"}, {&T2::fb, "FB"}, {&T2::nuFiscal, "NU_FISCAL"},
    {&T2::ptoVta, "PTO_VTA"},
};

void resolveFields(Fields& c, const Ventas& v, int aPagos, int aCtaMad, int aRegAfi) {
  c.aPagos = aPagos;
  c.aRegAfi = aRegAfi;
  take(c, v.aCompenca, kCompenca);
  take(c, aPagos, kPagos);
  for (int k = 0; k < 3; ++k) {
    c.lote[k] = db::fieldRef(aPagos, "LOTE" + std::to_string(k + 1));
    c.cupon[k] = db::fieldRef(aPagos, "CUPON" + std::to_string(k + 1));
    c.auto_[k] = db::fieldRef(aPagos, "AUTO" + std::to_string(k + 1));
  }
  take(c, v.aCompitem, kCompitem);
  take(c, aCtaMad, kCtaMad);
  take(c, aRegAfi, kRegAfi);

  auto& t = c.t1;
  const int a = v.aTrova1;
  take(t, a, kTrova1);
  for (int k = 0; k < 3; ++k) {
    const std::string s = suffix(k), n = std::to_string(k + 1);
    t.tipopago[k] = db::fieldRef(a, "TIPOPAGO" + s); t.descPago[k] = db::fieldRef(a, "DESC_PAGO" + s);
    t.impPago[k] = db::fieldRef(a, "IMP_PAGO" + s); t.tarLot[k] = db::fieldRef(a, "TAR_LOT" + n);
    t.tarCup[k] = db::fieldRef(a, "TAR_CUP" + n); t.tarAut[k] = db::fieldRef(a, "TAR_AUT" + n);
    t.tarPos[k] = db::fieldRef(a, "TAR_POS" + n); t.tarTer[k] = db::fieldRef(a, "TAR_TER" + n);
    t.tarCie[k] = db::fieldRef(a, "TAR_CIE" + n);
  }
  take(c.t2, v.aTrova2, kTrova2);
}

// Reads payment entry N (1..3) of DESGLOSE into P; a card entry returns its surcharge
// through ELRE, an "E" entry sets the document's account CTA2/SUBCTA2.
void readPaymentEntry(std::string_view d, int n, Payment& p, double& elre, std::string& cta2, double& subcta2) {
  const std::size_t s = entryStart(d, n);
  if (s == 0) return;
  // SUBSTR of the entry from its character I, LEN characters or (without LEN) to the end.
  auto part = [&](std::size_t i, long len = -1) {
    const auto from = static_cast<long long>(s + i - 1);
    return len < 0 ? xb::substrView(d, from) : xb::substrView(d, from, len);
  };
  auto numberIn = [&](std::size_t i, std::size_t j) { return xb::valNumber(part(i, static_cast<long>(j - i + 1))); };
  auto numberFrom = [&](std::size_t i) { return xb::valNumber(part(i)); };
  const std::string_view letter = part(2, 1);
  if (letter == "T") {
    p.tipo = "T";
    p.desc = std::string(part(4, 4));
    p.imp = numberFrom(9);
    const double a = numberIn(9, 20), r = numberIn(23, 27);
    const double base = 1 + r / 100;
    elre = base == 0 ? 0 : a / base * (r / 100);
  } else if (letter == "E") {
    p.tipo = "C";
    p.desc = "CC";
    p.imp = numberFrom(19);
    cta2 = std::string(part(4, 6));
    subcta2 = numberIn(10, 17);
  } else if (letter == "C") {
    p.tipo = "E";
    p.desc = "EFVO";
    p.imp = numberFrom(4);
  } else if (letter == "H") {
    p.tipo = "H";
    p.desc = "CHEQ";
    p.imp = numberFrom(4);
  } else {
    p.tipo = std::string(letter);
  }
}

bool isN2OrN3(std::string_view compte) { return xb::occursIn(compte, "N2_N3"); }

// The point-of-sale rule: ZORAFE sends N2 and N3 documents to the point of counter K2.
double pointOfSale(const Run& run, std::string_view compte, double ptoVtaDoc) {
  return (isN2OrN3(compte) && run.isZorafe()) ? run.K2K2 : ptoVtaDoc;
}

// One sale header as the walk reads it: the document, its payments parsed from the
// breakdown and the plan and insurer it names.
struct Document {
  std::string compte;
  bool ES_N2 = false;
  Payment pago[3];
  double elre[3] = {0, 0, 0};
  std::string CTA2;
  double SUBCTA2 = 0;
  const std::vector<xb::Value>* liq = nullptr;
  const std::vector<xb::Value>* ent = nullptr;
  double fecha = 0, numero = 0, ptoVtaDoc = 0, cliente = 0;
  std::string comptex, comptexU;
  double nuFiscal = 0, invoiceValue = 0;
  double descOs = 0, coseg = 0, coseg2 = 0, efecti = 0;
};

// Stage 1: the header under the walk, with its payment breakdown and customer as the
// relations of compenca reach them.
void readDocument(Document& d, const Fields& c) {
  d.compte = std::string(c.compte.text());
  d.ES_N2 = xb::textEquals(d.compte, "N2", false);
  d.pago[0] = {"E", "EFVO", c.efecti.num()};

  db::select(c.aPagos);
  db::seekExact(xb::Value::text(d.compte + xb::strNumber(c.numero.num(), 6, 0)));
  if (c.cliente.num() > 0) {
    db::select(c.aRegAfi);
    db::seekExact(c.cliente.get());
  }
  d.liq = &c.liquida->find(xb::Value::text(xb::strNumber(c.liquidac.num(), 4, 0)));
  d.ent = &c.entidad->find((*d.liq)[4]);

  if (xb::textEquals(std::string(c.haypagos.text()), "S", false) && !d.ES_N2) {
    const std::string desglose = std::string(c.desglose.text());
    for (int k = 1; k <= 3; ++k) {
      if (k > 1 && entryStart(desglose, k) == 0) break;
      readPaymentEntry(desglose, k, d.pago[k - 1], d.elre[k - 1], d.CTA2, d.SUBCTA2);
    }
  }

  d.fecha = c.fecha.date();
  d.numero = c.numero.num();
  d.ptoVtaDoc = c.ptoVta.num();
  d.cliente = c.cliente.num();
  d.comptex = std::string(c.comptex.text());
  d.comptexU = xb::upper(d.comptex);
  d.nuFiscal = c.nuFiscal.num();
  d.invoiceValue = d.nuFiscal > 0 ? d.nuFiscal : c.nfac.num();
  d.descOs = c.descOs.num();
  d.coseg = c.coseg.num();
  d.coseg2 = c.coseg2.num();
  d.efecti = c.efecti.num();
}

// Stage 2: the document's trova_1 record, filled in place in the record just appended.
void writeDocument(const Run& run, Ventas& v, const Fields& c, const Document& d, db::RecordWriter& r1) {
  const auto& t = c.t1;
  const auto& liq = *d.liq;
  const auto& ent = *d.ent;
  const std::string& compte = d.compte;
  const double fecha = d.fecha, numero = d.numero;
  const double descOs = d.descOs, coseg = d.coseg, coseg2 = d.coseg2, efecti = d.efecti;
  double ID_CTA_MA2 = 0;
  r1.put(t.idSuc, run.SUSU);
  r1.put(t.compte, compte);
  r1.put(t.numero, numero);
  double numerox = numero;
  if (xb::textEquals(compte, "TK", false)) numerox += fecha < run.FEC_MI ? run.MILLON1 : run.MILLON2;
  r1.put(t.numerox, numerox);
  r1.putDate(t.fecha, static_cast<int32_t>(fecha));
  r1.copy(t.hora, c.horax);
  r1.copy(t.cajero, c.cajero);
  r1.copy(t.vendedor, c.vendedor);
  r1.put(t.bruto, c.nominal.num());
  r1.put(t.os, descOs + coseg + coseg2);
  r1.put(t.cosegu, coseg);
  r1.put(t.cosegu2, coseg2);
  r1.put(t.liquidac, c.liquidac.num());
  r1.put(t.nomLiq, liq[0].str);
  r1.put(t.idCos1, liq[1].num);
  r1.put(t.idCos2, (coseg2 > 0 && xb::textEquals(liq[3].str, "N", false)) ? run.ENTI_PAP : liq[2].num);
  r1.put(t.idEnti, liq[4].num);
  r1.put(t.idMandata, ent[0].num);
  r1.put(t.efectivo, efecti);
  const std::string autoriz = std::string(c.autoriz.text());
  for (int k = 0; k < 3; ++k) {
    r1.put(t.tipopago[k], d.pago[k].tipo);
    r1.put(t.descPago[k], d.pago[k].desc);
    r1.put(t.impPago[k], d.pago[k].imp);
    r1.copy(t.tarLot[k], c.lote[k]);
    r1.copy(t.tarCup[k], c.cupon[k]);
    r1.copy(t.tarAut[k], c.auto_[k]);
    const std::string pos(xb::substrView(autoriz, static_cast<std::size_t>(2 * k + 1), 1));
    r1.put(t.tarPos[k], xb::valNumber(pos));
    r1.put(t.tarTer[k], GET_TER(v, pos));
    r1.put(t.tarCie[k], xb::valNumber(xb::substrView(autoriz, static_cast<std::size_t>(2 * k + 2), 1)));
  }
  r1.put(t.recTar, d.elre[0] + d.elre[1] + d.elre[2]);
  if (!xb::emptyText(d.CTA2)) {
    db::select(v.aCtaMad);
    if (db::seek(xb::Value::text(d.CTA2))) ID_CTA_MA2 = c.ctaId.num();
    db::select(v.aTrova1);
  }
  r1.put(t.idCtaMad, ID_CTA_MA2);
  r1.put(t.cuenta, d.CTA2);
  r1.put(t.subcta, d.SUBCTA2);
  r1.put(t.neto, efecti + descOs + coseg + coseg2);
  r1.put(t.perIbr, c.perIbr.num());
  r1.put(t.iva, c.iva.num());
  r1.put(t.gravado, CALC_GRA(run, v));
  r1.put(t.zeta, GET_ZETA(v));
  if (d.cliente > 0) {
    r1.put(t.codcli, d.cliente);
    r1.put(t.razon, std::string(c.nombre.text()));
    r1.copy(t.documento, c.documento);
    r1.copy(t.cuit, c.cuit);
    r1.copy(t.ib, c.ibr);
    r1.put(t.aliPerib, xb::valNumber(xb::substrView(std::string(c.tar1.text()), 1, 6)));
    if (!xb::emptyText(d.comptex)) {
      if (xb::textEquals(d.comptexU, "FA", false)) r1.put(t.fa, d.invoiceValue);
      else if (xb::textEquals(d.comptexU, "FB", false)) r1.put(t.fb, d.invoiceValue);
    }
  }
  r1.put(t.nuFiscal, d.nuFiscal);
  r1.put(t.ptoVta, pointOfSale(run, compte, d.ptoVtaDoc));
}

// The invoice number of the document in the field of its invoice letter.
void putInvoice(const Fields& c, const Document& d, db::RecordWriter& r2) {
  if (xb::textEquals(d.comptexU, "FA", false)) r2.put(c.t2.fa, d.invoiceValue);
  else if (xb::textEquals(d.comptexU, "FB", false)) r2.put(c.t2.fb, d.invoiceValue);
}

// What the items of a document add up to.
struct ItemSums {
  double LE_NOMI = 0, LE_NETO = 0;
};

// Stage 3: one trova_2 record per item of the document. An N2 item marked "(N3)" makes the
// document (its trova_1 record, still under R1) an N3.
ItemSums writeItems(const Run& run, Ventas& v, const Fields& c, const Document& d, db::RecordWriter& r1) {
  const auto& t = c.t1;
  const auto& u = c.t2;
  const std::string& compte = d.compte;
  const double numero = d.numero;
  const bool strips = xb::textEquals(run.TROVA_TIRA, "S", false);
  const bool isNA = run.isZorafe() && xb::textEquals(compte, "N1", false) && xb::textEquals(d.comptex, "FA", false);
  db::select(v.aCompitem);
  const std::string key = compte + xb::strNumber(numero, 6, 0);
  // GET_ZETA has just sought the same items when it found them: no second seek.
  if (v.itemsOf != key) db::seek(xb::Value::text(key));
  v.itemsOf.clear();
  ItemSums sums;
  std::string itemTemplate;
  while (!db::eof() && std::string(c.iCompte.text()) == compte && c.iNumero.num() == numero) {
    const double precU = c.iPrecU.num(), neto = c.iNeto.num(), cantid = c.iCantid.num();
    const std::string bono = std::string(c.iBono.text());
    const auto& depto = c.department(c.iDepto.num());
    db::select(v.aTrova2);
    db::appendBlankOrStop();
    db::RecordWriter r2(v.aTrova2);
    if (itemTemplate.empty()) {
      // What every item of the document carries, written once and copied to the others.
      r2.put(u.idSuc, run.SUSU);
      r2.put(u.compte, compte);
      r2.put(u.numero, numero);
      r2.putDate(u.fecha, static_cast<int32_t>(d.fecha));
      putInvoice(c, d, r2);
      r2.put(u.nuFiscal, d.nuFiscal);
      r2.put(u.ptoVta, pointOfSale(run, compte, d.ptoVtaDoc));
      itemTemplate = db::recordImage();
    } else {
      db::putRecordImage(itemTemplate);
    }
    if (xb::occursIn("@", bono) && strips) {
      const double n = xb::valNumber(xb::substrView(bono, 10));
      r2.put(u.codigo, xb::substrView(bono, 2, 7));
      r2.put(u.pu, n == 0 ? 0.0 : precU * cantid / n);
      r2.put(u.netoUnit, n == 0 ? 0.0 : neto * cantid / n);
      r2.put(u.cantid, n);
    } else {
      r2.copy(u.codigo, c.iCodigo);
      r2.put(u.pu, run.isMelkano() ? neto : precU);
      r2.put(u.netoUnit, neto);
      r2.put(u.cantid, cantid);
      r2.put(u.codbar, c.producto->find(c.iCodigo.text())[0]);
    }
    r2.put(u.idDepto, depto[0].num);
    r2.put(u.descDepto, depto[1].str);
    r2.put(u.iva, depto[2].num);
    r2.put(u.os, c.iMontof.num());
    r2.put(u.coseg, c.iCosegu.num());
    r2.put(u.nut, c.iNut.num());
    if (d.ES_N2 && xb::occursIn("(N3)", std::string(c.iDescrip.text()))) {
      const std::string compteItem = "N3";
      r2.put(u.compte, compteItem);
      r1.put(t.compte, compteItem);
      r2.put(u.ptoVta, pointOfSale(run, compteItem, d.ptoVtaDoc));
    }
    if (isNA) r2.put(u.compte, std::string_view("NA"));
    sums.LE_NOMI += precU * cantid;
    sums.LE_NETO += neto * cantid;
    db::select(v.aCompitem);
    db::skip();
  }
  return sums;
}

// Stage 4: the rounding record, when the items do not add up to the document.
void writeRounding(const Run& run, Ventas& v, const Fields& c, const Document& d, const ItemSums& sums) {
  const auto& u = c.t2;
  const double difNomi = std::fabs(sums.LE_NOMI - c.nominal.num());
  if (difNomi <= 0.009) return;
  const double difNeto = std::fabs((d.efecti + d.descOs + d.coseg + d.coseg2) - sums.LE_NETO);
  db::select(v.aTrova2);
  db::appendBlankOrStop();
  db::RecordWriter r2(v.aTrova2);
  r2.put(u.idSuc, run.SUSU);
  r2.put(u.compte, d.compte);
  r2.put(u.numero, d.numero);
  r2.putDate(u.fecha, static_cast<int32_t>(d.fecha));
  r2.put(u.pu, run.isMelkano() ? difNeto : difNomi);
  r2.put(u.netoUnit, difNeto);
  r2.put(u.cantid, 1.0);
  r2.put(u.idDepto, 0.0);
  r2.put(u.descDepto, v.DEPTO_0);
  r2.put(u.iva, 0.0);
  r2.put(u.codigo, std::string_view("      0"));
  putInvoice(c, d, r2);
  r2.put(u.nuFiscal, d.nuFiscal);
  r2.put(u.ptoVta, pointOfSale(run, d.compte, d.ptoVtaDoc));
}

// One sale header into trova_1 and its items into trova_2, in these stages.
void exportDocument(const Run& run, Ventas& v, const Fields& c) {
  Document d;
  readDocument(d, c);
  db::select(v.aTrova1);
  db::appendBlankOrStop();
  db::RecordWriter r1(v.aTrova1);
  writeDocument(run, v, c, d, r1);
  const ItemSums sums = writeItems(run, v, c, d, r1);
  writeRounding(run, v, c, d, sums);
}

}  // namespace

namespace {

void prepareSales(const Run& run, Ventas& v, Fields& c) {
  v.hasCieLote = db::fileExists("cie_lote.dbf");
  if (v.hasCieLote) {
    // Read once: GET_TER searches it from the top up to three times per document.
    v.aCieLote = db::useNew("cie_lote", db::Open::Shared);
    const xb::FieldRef pos = db::fieldRef("POS"), cie = db::fieldRef("CIE_ACTUAL"), term = db::fieldRef("TERMINAL");
    for (db::goTop(); !db::eof(); db::skip())
      v.closures.emplace_back(xb::strNumber(pos.num(), 1, 0) + xb::strNumber(cie.num(), 1, 0),
                             term.num());
  }
  v.aTrova1 = db::useNewAndZap("trova_1");
  db::copyStructureTo("trova_1a");
  v.aTrova2 = db::useNewAndZap("trova_2");
  v.aLogZeta = db::useNew("log_zeta", db::Open::Exclusive);
  db::indexOn("str(pto_vta,2)+str(nut,8)", "log_zeta", "zeta>0");
  db::setFilter(kZetaFilter);
  db::goTop();
  // Departments, products, plans and insurers are small and only read: they are read
  // once instead of being sought through relations for every document and item.
  c.deptos = std::make_unique<SmallTable>("deptos", "deptos", "", std::vector<std::string>{"CODEPTO", "DESDEPTO", "IVA"});
  v.DEPTO_0 = c.deptos->find(xb::Value::text(xb::strNumber(0, 4, 0)))[1].str;
  v.aCtaMad = db::useNew("cta_mad", db::Open::Shared, "cta_mad1");
  c.producto = std::make_unique<SmallTable>("producto", "producto", "codigo", std::vector<std::string>{"CODVAR"});
  v.aCompitem = db::useNew("compitem", db::Open::Shared, "compitem");
  const int aPagos = db::useNew("pagos", db::Open::Shared, "pagos");
  const int aRegAfi = db::useNew("reg_afi", db::Open::Shared, "reg_afi4");
  c.entidad = std::make_unique<SmallTable>("entidad", "entidad", "id", std::vector<std::string>{"ID_MANDATA"});
  c.liquida = std::make_unique<SmallTable>(
      "liquida", "liquida1", "", std::vector<std::string>{"DESCRIP", "ID_COS1", "ID_COS2", "COSE2", "ID_ENTI"});
  v.aCompenca = db::useNew("compenca", db::Open::Shared, "efecha");

  resolveFields(c, v, aPagos, v.aCtaMad, aRegAfi);
  v.headerCompte = c.compte; v.headerNumber = c.numero; v.headerPtoVta = c.ptoVta; v.headerNuFiscal = c.nuFiscal;
  v.itemCompte = c.iCompte; v.itemNumber = c.iNumero; v.itemNut = c.iNut;
  v.zetaPtoVta = db::fieldRef(v.aLogZeta, "PTO_VTA");
  v.zetaNut = db::fieldRef(v.aLogZeta, "NUT");
  v.zetaZeta = db::fieldRef(v.aLogZeta, "ZETA");
  v.t1Iva = c.t1.iva;

  v.LAST_NUT = 0;
  v.QUE_COMPTES = run.isZorafe() ? "TK_N1_N2" : "TK_N1_N2_EE_SE";
  xb::rt().set.softseek = true;  // stays on for the rest of the run
}

void walkSales(const Run& run, Ventas& v, const Fields& c) {
  // The sales tables are only read here: whole stretches of the walk under one read lock
  // per bag, and records from the read-ahead window.
  db::ReadWalk walk({v.aCompenca, v.aCompitem, c.aPagos, c.aRegAfi, v.aCtaMad}, kDocsPerLock);
  db::forEachInPeriod(v.aCompenca, c.fecha, run.FE1, run.FE2, &walk, [&] {
    const double ptoVta = c.ptoVta.num();
    // Without points of sale left out (the usual setting) nothing is looked for in it.
    const bool excluded = !run.TROVA_PVEX.empty() && xb::occursIn(tolvo::STR_0(ptoVta, 2), run.TROVA_PVEX);
    if (!excluded && xb::occursIn(c.compte.text(), v.QUE_COMPTES) && ptoVta > 0)
      exportDocument(run, v, c);
  });
}

}  // namespace

void VENTAS(const Run& run) {
  XB_ROUTINE("VENTAS");
  Ventas v;
  const Handover<Ventas> handover(v);  // GET_ZETA() and the others, called by name, work on v
  Fields c;
  prepareSales(run, v, c);
  walkSales(run, v, c);
  reconcileZetas(run, v);
  summarizePayments(run);
  if (run.isZorafe()) COMPACTA_N1(run);
}

}  // namespace pel2tro2
