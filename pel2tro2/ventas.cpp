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
#include "xbase/table/workarea.h"

namespace pel2tro2 {

namespace {

// One payment of a document: type, code, amount (the defaults before any entry is read).
struct Pago {
  std::string tipo;
  std::string desc;
  double imp = 0;
};

// Start (1-based) of payment entry N in DESGLOSE: entry 1 at position 1, entry k at the
// k-th "{"; 0 when there is none.
std::size_t inicioEntrada(std::string_view desglose, int n) {
  if (n == 1) return 1;
  int vistas = 0;
  for (std::size_t i = 0; i < desglose.size(); ++i) {
    if (desglose[i] == '{' && ++vistas == n) return i + 1;
  }
  return 0;
}

// Every field handle of the walk, resolved once after the tables are open.
struct Campos {
  // compenca
  db::Field fecha, compte, numero, ptoVta, horax, cajero, vendedor, nominal, descOs, coseg,
      coseg2, liquidac, efecti, haypagos, cliente, comptex, nuFiscal, nfac, perIbr, iva;
  // pagos
  db::Field desglose, autoriz, lote[3], cupon[3], auto_[3];
  // compitem
  db::Field iCompte, iNumero, iCodigo, iBono, iPrecU, iNeto, iCantid, iMontof, iCosegu, iNut,
      iDescrip;
  db::Field iDepto;                       // compitem, key into deptos
  db::Field ctaId;                        // cta_mad
  db::Field nombre, documento, cuit, ibr, tar1;  // reg_afi
  int aPagos = 0, aRegAfi = 0;
  // Small reference tables, read once (see referencia.h). Field positions as listed.
  std::unique_ptr<Referencia> deptos;    // CODEPTO, DESDEPTO, IVA
  std::unique_ptr<Referencia> producto;  // CODVAR
  std::unique_ptr<Referencia> liquida;   // DESCRIP, ID_COS1, ID_COS2, COSE2, ID_ENTI
  std::unique_ptr<Referencia> entidad;   // ID_MANDATA
  // Department of an item by its number: a few dozen departments for a million items.
  mutable std::unordered_map<double, const std::vector<xb::Value>*> porDepto;
  const std::vector<xb::Value>& depto(double n) const {
    auto it = porDepto.find(n);
    if (it == porDepto.end())
      it = porDepto.emplace(n, &deptos->find(xb::Value::text(xb::strNumber(n, 4, 0)))).first;
    return *it->second;
  }
  // trova_1
  struct T1 {
    db::Field idSuc, compte, numero, numerox, fecha, hora, cajero, vendedor, bruto, os, cosegu,
        cosegu2, liquidac, nomLiq, idCos1, idCos2, idEnti, idMandata, efectivo, tipopago[3],
        descPago[3], impPago[3], tarLot[3], tarCup[3], tarAut[3], tarPos[3], tarTer[3],
        tarCie[3], recTar, idCtaMad, cuenta, subcta, neto, perIbr, iva, gravado, zeta, codcli,
        razon, documento, cuit, ib, aliPerib, fa, fb, nuFiscal, ptoVta;
  } t1;
  // trova_2
  struct T2 {
    db::Field idSuc, compte, numero, fecha, codigo, pu, netoUnit, cantid, codbar, idDepto,
        descDepto, iva, os, coseg, nut, fa, fb, nuFiscal, ptoVta;
  } t2;
};

std::string sufijo(int k) { return k == 0 ? std::string() : std::to_string(k + 1); }

void resolver(Campos& c, const Ventas& v, int aPagos, int aCtaMad, int aRegAfi) {
  c.aPagos = aPagos;
  c.aRegAfi = aRegAfi;
  const int e = v.aCompenca;
  c.fecha = db::field(e, "FECHA"); c.compte = db::field(e, "COMPTE"); c.numero = db::field(e, "NUMERO");
  c.ptoVta = db::field(e, "PTO_VTA"); c.horax = db::field(e, "HORAX"); c.cajero = db::field(e, "CAJERO");
  c.vendedor = db::field(e, "VENDEDOR"); c.nominal = db::field(e, "NOMINAL"); c.descOs = db::field(e, "DESC_OS");
  c.coseg = db::field(e, "COSEG"); c.coseg2 = db::field(e, "COSEG2"); c.liquidac = db::field(e, "LIQUIDAC");
  c.efecti = db::field(e, "EFECTI"); c.haypagos = db::field(e, "HAYPAGOS"); c.cliente = db::field(e, "CLIENTE");
  c.comptex = db::field(e, "COMPTEX"); c.nuFiscal = db::field(e, "NU_FISCAL"); c.nfac = db::field(e, "NFAC");
  c.perIbr = db::field(e, "PER_IBR"); c.iva = db::field(e, "IVA");
  c.desglose = db::field(aPagos, "DESGLOSE"); c.autoriz = db::field(aPagos, "AUTORIZ");
  for (int k = 0; k < 3; ++k) {
    c.lote[k] = db::field(aPagos, "LOTE" + std::to_string(k + 1));
    c.cupon[k] = db::field(aPagos, "CUPON" + std::to_string(k + 1));
    c.auto_[k] = db::field(aPagos, "AUTO" + std::to_string(k + 1));
  }
  const int i = v.aCompitem;
  c.iCompte = db::field(i, "COMPTE"); c.iNumero = db::field(i, "NUMERO"); c.iCodigo = db::field(i, "CODIGO");
  c.iBono = db::field(i, "BONO"); c.iPrecU = db::field(i, "PREC_U"); c.iNeto = db::field(i, "NETO");
  c.iCantid = db::field(i, "CANTID"); c.iMontof = db::field(i, "MONTOF"); c.iCosegu = db::field(i, "COSEGU");
  c.iNut = db::field(i, "NUT"); c.iDescrip = db::field(i, "DESCRIP"); c.iDepto = db::field(i, "DEPTO");
  c.ctaId = db::field(aCtaMad, "ID");
  c.nombre = db::field(aRegAfi, "NOMBRE"); c.documento = db::field(aRegAfi, "DOCUMENTO");
  c.cuit = db::field(aRegAfi, "CUIT"); c.ibr = db::field(aRegAfi, "IBR"); c.tar1 = db::field(aRegAfi, "TAR1");

  auto& t = c.t1;
  const int a = v.aTrova1;
  t.idSuc = db::field(a, "ID_SUC"); t.compte = db::field(a, "COMPTE"); t.numero = db::field(a, "NUMERO");
  t.numerox = db::field(a, "NUMEROX"); t.fecha = db::field(a, "FECHA"); t.hora = db::field(a, "HORA");
  t.cajero = db::field(a, "CAJERO"); t.vendedor = db::field(a, "VENDEDOR"); t.bruto = db::field(a, "BRUTO");
  t.os = db::field(a, "OS"); t.cosegu = db::field(a, "COSEGU"); t.cosegu2 = db::field(a, "COSEGU2");
  t.liquidac = db::field(a, "LIQUIDAC"); t.nomLiq = db::field(a, "NOM_LIQ"); t.idCos1 = db::field(a, "ID_COS1");
  t.idCos2 = db::field(a, "ID_COS2"); t.idEnti = db::field(a, "ID_ENTI"); t.idMandata = db::field(a, "ID_MANDATA");
  t.efectivo = db::field(a, "EFECTIVO");
  for (int k = 0; k < 3; ++k) {
    const std::string s = sufijo(k), n = std::to_string(k + 1);
    t.tipopago[k] = db::field(a, "TIPOPAGO" + s); t.descPago[k] = db::field(a, "DESC_PAGO" + s);
    t.impPago[k] = db::field(a, "IMP_PAGO" + s); t.tarLot[k] = db::field(a, "TAR_LOT" + n);
    t.tarCup[k] = db::field(a, "TAR_CUP" + n); t.tarAut[k] = db::field(a, "TAR_AUT" + n);
    t.tarPos[k] = db::field(a, "TAR_POS" + n); t.tarTer[k] = db::field(a, "TAR_TER" + n);
    t.tarCie[k] = db::field(a, "TAR_CIE" + n);
  }
  t.recTar = db::field(a, "REC_TAR"); t.idCtaMad = db::field(a, "ID_CTA_MAD"); t.cuenta = db::field(a, "CUENTA");
  t.subcta = db::field(a, "SUBCTA"); t.neto = db::field(a, "NETO"); t.perIbr = db::field(a, "PER_IBR");
  t.iva = db::field(a, "IVA"); t.gravado = db::field(a, "GRAVADO"); t.zeta = db::field(a, "ZETA");
  t.codcli = db::field(a, "CODCLI"); t.razon = db::field(a, "RAZON"); t.documento = db::field(a, "DOCUMENTO");
  t.cuit = db::field(a, "CUIT"); t.ib = db::field(a, "IB"); t.aliPerib = db::field(a, "ALI_PERIB");
  t.fa = db::field(a, "FA"); t.fb = db::field(a, "FB"); t.nuFiscal = db::field(a, "NU_FISCAL");
  t.ptoVta = db::field(a, "PTO_VTA");

  auto& u = c.t2;
  const int b = v.aTrova2;
  u.idSuc = db::field(b, "ID_SUC"); u.compte = db::field(b, "COMPTE"); u.numero = db::field(b, "NUMERO");
  u.fecha = db::field(b, "FECHA"); u.codigo = db::field(b, "CODIGO"); u.pu = db::field(b, "PU");
  u.netoUnit = db::field(b, "NETO_UNIT"); u.cantid = db::field(b, "CANTID"); u.codbar = db::field(b, "CODBAR");
  u.idDepto = db::field(b, "ID_DEPTO"); u.descDepto = db::field(b, "DESC_DEPTO"); u.iva = db::field(b, "IVA");
  u.os = db::field(b, "OS"); u.coseg = db::field(b, "COSEG"); u.nut = db::field(b, "NUT");
  u.fa = db::field(b, "FA"); u.fb = db::field(b, "FB"); u.nuFiscal = db::field(b, "NU_FISCAL");
  u.ptoVta = db::field(b, "PTO_VTA");
}

// Reads payment entry N (1..3) of DESGLOSE into P; a card entry returns its surcharge
// through ELRE, an "E" entry sets the document's account CTA2/SUBCTA2.
void leerEntrada(std::string_view d, int n, Pago& p, double& elre, std::string& cta2, double& subcta2) {
  const std::size_t s = inicioEntrada(d, n);
  if (s == 0) return;
  // SUBSTR of the entry from its character I, LEN characters or (without LEN) to the end.
  auto en = [&](std::size_t i, long len = -1) {
    const auto from = static_cast<long long>(s + i - 1);
    return len < 0 ? xb::substrView(d, from) : xb::substrView(d, from, len);
  };
  auto numEn = [&](std::size_t i, std::size_t j) { return xb::valNumber(en(i, static_cast<long>(j - i + 1))); };
  auto numDesde = [&](std::size_t i) { return xb::valNumber(en(i)); };
  const std::string_view letra = en(2, 1);
  if (letra == "T") {
    p.tipo = "T";
    p.desc = std::string(en(4, 4));
    p.imp = numDesde(9);
    const double a = numEn(9, 20), r = numEn(23, 27);
    const double base = 1 + r / 100;
    elre = base == 0 ? 0 : a / base * (r / 100);
  } else if (letra == "E") {
    p.tipo = "C";
    p.desc = "CC";
    p.imp = numDesde(19);
    cta2 = std::string(en(4, 6));
    subcta2 = numEn(10, 17);
  } else if (letra == "C") {
    p.tipo = "E";
    p.desc = "EFVO";
    p.imp = numDesde(4);
  } else if (letra == "H") {
    p.tipo = "H";
    p.desc = "CHEQ";
    p.imp = numDesde(4);
  } else {
    p.tipo = std::string(letra);
  }
}

bool esN2oN3(std::string_view compte) { return xb::occursIn(compte, "N2_N3"); }

// The point-of-sale rule: ZORAFE sends N2 and N3 documents to the point of counter K2.
double ptoVtaDe(const Run& run, std::string_view compte, double ptoVtaDoc) {
  return (esN2oN3(compte) && run.esZorafe()) ? run.K2K2 : ptoVtaDoc;
}

void exportarDocumento(Run& run, Ventas& v, const Campos& c) {
  const auto& t = c.t1;
  double ID_CTA_MA2 = 0, SUBCTA2 = 0;
  std::string CTA2;
  const std::string compte = db::text(c.compte);
  const bool ES_N2 = xb::textEquals(compte, "N2", false);
  Pago pago[3];
  pago[0] = {"E", "EFVO", db::num(c.efecti)};
  double elre[3] = {0, 0, 0};

  // The document's payment breakdown and customer, as the relations of compenca reach them.
  db::select(c.aPagos);
  db::seekExact(xb::Value::text(compte + xb::strNumber(db::num(c.numero), 6, 0)));
  if (db::num(c.cliente) > 0) {
    db::select(c.aRegAfi);
    db::seekExact(db::get(c.cliente));
  }
  const auto& liq = c.liquida->find(xb::Value::text(xb::strNumber(db::num(c.liquidac), 4, 0)));
  const auto& ent = c.entidad->find(liq[4]);

  if (xb::textEquals(db::text(c.haypagos), "S", false) && !ES_N2) {
    const std::string d = db::text(c.desglose);
    for (int k = 1; k <= 3; ++k) {
      if (k > 1 && inicioEntrada(d, k) == 0) break;
      leerEntrada(d, k, pago[k - 1], elre[k - 1], CTA2, SUBCTA2);
    }
  }

  const double fecha = db::date(c.fecha);
  const double numero = db::num(c.numero);
  const double ptoVtaDoc = db::num(c.ptoVta);
  const double cliente = db::num(c.cliente);
  const std::string comptex = db::text(c.comptex);
  const std::string comptexU = xb::upper(comptex);
  const double nuFiscal = db::num(c.nuFiscal);
  const double valorFactura = nuFiscal > 0 ? nuFiscal : db::num(c.nfac);
  const double descOs = db::num(c.descOs), coseg = db::num(c.coseg), coseg2 = db::num(c.coseg2);
  const double efecti = db::num(c.efecti);

  db::select(v.aTrova1);
  db::appendBlank();
  db::Registro r1(v.aTrova1);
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
  r1.put(t.bruto, db::num(c.nominal));
  r1.put(t.os, descOs + coseg + coseg2);
  r1.put(t.cosegu, coseg);
  r1.put(t.cosegu2, coseg2);
  r1.put(t.liquidac, db::num(c.liquidac));
  r1.put(t.nomLiq, liq[0].str);
  r1.put(t.idCos1, liq[1].num);
  r1.put(t.idCos2, (coseg2 > 0 && xb::textEquals(liq[3].str, "N", false)) ? run.ENTI_PAP : liq[2].num);
  r1.put(t.idEnti, liq[4].num);
  r1.put(t.idMandata, ent[0].num);
  r1.put(t.efectivo, efecti);
  const std::string autoriz = db::text(c.autoriz);
  for (int k = 0; k < 3; ++k) {
    r1.put(t.tipopago[k], pago[k].tipo);
    r1.put(t.descPago[k], pago[k].desc);
    r1.put(t.impPago[k], pago[k].imp);
    r1.copy(t.tarLot[k], c.lote[k]);
    r1.copy(t.tarCup[k], c.cupon[k]);
    r1.copy(t.tarAut[k], c.auto_[k]);
    const std::string pos(xb::substrView(autoriz, static_cast<std::size_t>(2 * k + 1), 1));
    r1.put(t.tarPos[k], xb::valNumber(pos));
    r1.put(t.tarTer[k], GET_TER(v, pos));
    r1.put(t.tarCie[k], xb::valNumber(xb::substrView(autoriz, static_cast<std::size_t>(2 * k + 2), 1)));
  }
  r1.put(t.recTar, elre[0] + elre[1] + elre[2]);
  if (!xb::emptyText(CTA2)) {
    db::select(v.aCtaMad);
    if (db::seek(xb::Value::text(CTA2))) ID_CTA_MA2 = db::num(c.ctaId);
    db::select(v.aTrova1);
  }
  r1.put(t.idCtaMad, ID_CTA_MA2);
  r1.put(t.cuenta, CTA2);
  r1.put(t.subcta, SUBCTA2);
  r1.put(t.neto, efecti + descOs + coseg + coseg2);
  r1.put(t.perIbr, db::num(c.perIbr));
  r1.put(t.iva, db::num(c.iva));
  r1.put(t.gravado, CALC_GRA(run, v));
  r1.put(t.zeta, GET_ZETA(v));
  if (cliente > 0) {
    r1.put(t.codcli, cliente);
    r1.put(t.razon, db::text(c.nombre));
    r1.copy(t.documento, c.documento);
    r1.copy(t.cuit, c.cuit);
    r1.copy(t.ib, c.ibr);
    r1.put(t.aliPerib, xb::valNumber(xb::substrView(db::text(c.tar1), 1, 6)));
    if (!xb::emptyText(comptex)) {
      if (xb::textEquals(comptexU, "FA", false)) r1.put(t.fa, valorFactura);
      else if (xb::textEquals(comptexU, "FB", false)) r1.put(t.fb, valorFactura);
    }
  }
  r1.put(t.nuFiscal, nuFiscal);
  r1.put(t.ptoVta, ptoVtaDe(run, compte, ptoVtaDoc));

  // Items, and the rounding record when they do not add up to the document.
  const auto& u = c.t2;
  const bool tiras = xb::textEquals(run.TROVA_TIRA, "S", false);
  const bool esNA = run.esZorafe() && xb::textEquals(compte, "N1", false) && xb::textEquals(comptex, "FA", false);
  auto factura = [&](db::Registro& r2) {
    if (xb::textEquals(comptexU, "FA", false)) r2.put(u.fa, valorFactura);
    else if (xb::textEquals(comptexU, "FB", false)) r2.put(u.fb, valorFactura);
  };
  db::select(v.aCompitem);
  const std::string clave = compte + xb::strNumber(numero, 6, 0);
  // GET_ZETA has just sought the same items when it found them: no second seek.
  if (v.itemsDe != clave) db::seek(xb::Value::text(clave));
  v.itemsDe.clear();
  double LE_NOMI = 0, LE_NETO = 0;
  std::string plantilla;
  while (!db::eof() && db::text(c.iCompte) == compte && db::num(c.iNumero) == numero) {
    const double precU = db::num(c.iPrecU), neto = db::num(c.iNeto), cantid = db::num(c.iCantid);
    const std::string bono = db::text(c.iBono);
    const auto& depto = c.depto(db::num(c.iDepto));
    db::select(v.aTrova2);
    db::appendBlank();
    db::Registro r2(v.aTrova2);
    if (plantilla.empty()) {
      // What every item of the document carries, written once and copied to the others.
      r2.put(u.idSuc, run.SUSU);
      r2.put(u.compte, compte);
      r2.put(u.numero, numero);
      r2.putDate(u.fecha, static_cast<int32_t>(fecha));
      factura(r2);
      r2.put(u.nuFiscal, nuFiscal);
      r2.put(u.ptoVta, ptoVtaDe(run, compte, ptoVtaDoc));
      plantilla = db::recordImage();
    } else {
      db::putRecordImage(plantilla);
    }
    if (xb::occursIn("@", bono) && tiras) {
      const double n = xb::valNumber(xb::substrView(bono, 10));
      r2.put(u.codigo, xb::substrView(bono, 2, 7));
      r2.put(u.pu, n == 0 ? 0.0 : precU * cantid / n);
      r2.put(u.netoUnit, n == 0 ? 0.0 : neto * cantid / n);
      r2.put(u.cantid, n);
    } else {
      r2.copy(u.codigo, c.iCodigo);
      r2.put(u.pu, run.esMelkano() ? neto : precU);
      r2.put(u.netoUnit, neto);
      r2.put(u.cantid, cantid);
      r2.put(u.codbar, c.producto->find(db::textView(c.iCodigo))[0]);
    }
    r2.put(u.idDepto, depto[0].num);
    r2.put(u.descDepto, depto[1].str);
    r2.put(u.iva, depto[2].num);
    r2.put(u.os, db::num(c.iMontof));
    r2.put(u.coseg, db::num(c.iCosegu));
    r2.put(u.nut, db::num(c.iNut));
    if (ES_N2 && xb::occursIn("(N3)", db::text(c.iDescrip))) {
      const std::string compteItem = "N3";
      r2.put(u.compte, compteItem);
      r1.put(t.compte, compteItem);
      r2.put(u.ptoVta, ptoVtaDe(run, compteItem, ptoVtaDoc));
    }
    if (esNA) r2.put(u.compte, std::string_view("NA"));
    LE_NOMI += precU * cantid;
    LE_NETO += neto * cantid;
    db::select(v.aCompitem);
    db::skip();
  }
  const double difNomi = std::fabs(LE_NOMI - db::num(c.nominal));
  if (difNomi > 0.009) {
    const double difNeto = std::fabs((efecti + descOs + coseg + coseg2) - LE_NETO);
    db::select(v.aTrova2);
    db::appendBlank();
    db::Registro r2(v.aTrova2);
    r2.put(u.idSuc, run.SUSU);
    r2.put(u.compte, compte);
    r2.put(u.numero, numero);
    r2.putDate(u.fecha, static_cast<int32_t>(fecha));
    r2.put(u.pu, run.esMelkano() ? difNeto : difNomi);
    r2.put(u.netoUnit, difNeto);
    r2.put(u.cantid, 1.0);
    r2.put(u.idDepto, 0.0);
    r2.put(u.descDepto, v.DEPTO_0);
    r2.put(u.iva, 0.0);
    r2.put(u.codigo, std::string_view("      0"));
    factura(r2);
    r2.put(u.nuFiscal, nuFiscal);
    r2.put(u.ptoVta, ptoVtaDe(run, compte, ptoVtaDoc));
  }
}

}  // namespace

namespace {

// Order of the Z closures the walk looks tickets up in; the reconciliation builds another.
constexpr const char* kFiltroZeta = "fecha>date()-365";

void prepararVentas(Run& run, Ventas& v, Campos& c) {
  v.hayCieLote = db::fileExists("cie_lote.dbf");
  if (v.hayCieLote) {
    // Read once: GET_TER searches it from the top up to three times per document.
    v.aCieLote = db::useNew("cie_lote", db::Open::Shared);
    const db::Field pos = db::field("POS"), cie = db::field("CIE_ACTUAL"), term = db::field("TERMINAL");
    for (db::goTop(); !db::eof(); db::skip())
      v.cierres.emplace_back(xb::strNumber(db::num(pos), 1, 0) + xb::strNumber(db::num(cie), 1, 0),
                             db::num(term));
  }
  v.aTrova1 = db::useNew("trova_1", db::Open::Exclusive);
  db::zap();
  db::copyStructureTo("trova_1a");
  v.aTrova2 = db::useNew("trova_2", db::Open::Exclusive);
  db::zap();
  v.aLogZeta = db::useNew("log_zeta", db::Open::Exclusive);
  db::indexOn("str(pto_vta,2)+str(nut,8)", "log_zeta", "zeta>0");
  db::setFilter(kFiltroZeta);
  db::goTop();
  // Departments, products, plans and insurers are small and only read: they are read
  // once instead of being sought through relations for every document and item.
  c.deptos = std::make_unique<Referencia>("deptos", "deptos", "", std::vector<std::string>{"CODEPTO", "DESDEPTO", "IVA"});
  v.DEPTO_0 = c.deptos->find(xb::Value::text(xb::strNumber(0, 4, 0)))[1].str;
  v.aCtaMad = db::useNew("cta_mad", db::Open::Shared);
  db::setIndex("cta_mad1");
  c.producto = std::make_unique<Referencia>("producto", "producto", "codigo", std::vector<std::string>{"CODVAR"});
  v.aCompitem = db::useNew("compitem", db::Open::Shared);
  db::setIndex("compitem");
  const int aPagos = db::useNew("pagos", db::Open::Shared);
  db::setIndex("pagos");
  const int aRegAfi = db::useNew("reg_afi", db::Open::Shared);
  db::setIndex("reg_afi4");
  c.entidad = std::make_unique<Referencia>("entidad", "entidad", "id", std::vector<std::string>{"ID_MANDATA"});
  c.liquida = std::make_unique<Referencia>(
      "liquida", "liquida1", "", std::vector<std::string>{"DESCRIP", "ID_COS1", "ID_COS2", "COSE2", "ID_ENTI"});
  v.aCompenca = db::useNew("compenca", db::Open::Shared);
  db::setIndex("efecha");

  resolver(c, v, aPagos, v.aCtaMad, aRegAfi);
  v.encCompte = c.compte; v.encNumero = c.numero; v.encPtoVta = c.ptoVta; v.encNuFiscal = c.nuFiscal;
  v.itemCompte = c.iCompte; v.itemNumero = c.iNumero; v.itemNut = c.iNut;
  v.zetaPtoVta = db::field(v.aLogZeta, "PTO_VTA");
  v.zetaNut = db::field(v.aLogZeta, "NUT");
  v.zetaZeta = db::field(v.aLogZeta, "ZETA");
  v.t1Iva = c.t1.iva;

  v.LAST_NUT = 0;
  v.QUE_COMPTES = run.esZorafe() ? "TK_N1_N2" : "TK_N1_N2_EE_SE";
  xb::rt().set.softseek = true;  // stays on for the rest of the run
  db::select(v.aCompenca);
  db::seek(xb::Value::date(run.FE1));
}

// Documents walked between two renewals of the read locks of the sales bags.
constexpr int kTramo = 256;

void recorrerVentas(Run& run, Ventas& v, const Campos& c) {
  // The sales tables are only read here: whole stretches of the walk under one read lock
  // per bag, and records from the read-ahead window.
  db::ReadWalk lectura({v.aCompenca, v.aCompitem, c.aPagos, c.aRegAfi, v.aCtaMad});
  int tramo = 0;
  while (!db::eof() && db::date(c.fecha) <= run.FE2) {
    if (++tramo == kTramo) {
      tramo = 0;
      lectura.renew();
    }
    const double ptoVta = db::num(c.ptoVta);
    // Without points of sale left out (the usual setting) nothing is looked for in it.
    const bool excluido = !run.TROVA_PVEX.empty() && xb::occursIn(tolvo::STR_0(ptoVta, 2), run.TROVA_PVEX);
    if (!excluido && xb::occursIn(db::textView(c.compte), v.QUE_COMPTES) && ptoVta > 0)
      exportarDocumento(run, v, c);
    db::select(v.aCompenca);
    db::skip();
  }
}

}  // namespace

namespace {

// A number as the console line writes it: the field's width and decimals.
std::string enLinea(const xb::Value& v) { return xb::strDefault(v); }

// Z reconciliation: ticket totals per point of sale and Z closure against log_zeta, one
// report line per group in ajuste_z.txt and an "AZ" record where the difference counts.
void conciliarZetas(Run& run, Ventas& v) {
  db::closeAll();
  const int aAjuste = db::useNew("trova_1a", db::Open::Exclusive);
  db::zap();
  db::useNew("trova_1", db::Open::Shared);
  db::readOnlyWalk();
  db::indexOn("str(pto_vta,2)+str(zeta,8)", "trova_1", "compte=\"TK\"");
  {
    // trova_1 is only read while it is totalled: its bag's read lock once for the lot.
    db::ReadWalk suma({db::area()});
    db::totalTo("str(pto_vta,2)+str(zeta,8)", {"NETO", "IVA"}, "trova_1z");
  }
  db::useHere("trova_1z", db::Open::Shared);
  db::readOnlyWalk();
  v.aTrova1z = db::area();
  const int aZeta = db::useNew("log_zeta", db::Open::Exclusive);
  db::indexOn("str(pto_vta,2)+str(zeta,8)", "log_zeta");
  db::setFilter(kFiltroZeta);
  db::goTop();
  db::select(v.aTrova1z);
  db::setRelation("str(pto_vta,2)+str(zeta,8)", aZeta);
  v.aLogZeta = aZeta;
  v.zetaNut = db::field(aZeta, "NUT");
  const db::Field zTotal = db::field(aZeta, "TOTAL"), zIva = db::field(aZeta, "IVA"),
                  zFecha = db::field(aZeta, "FECHA");
  const db::Field gFecha = db::field("FECHA"), gPtoVta = db::field("PTO_VTA"), gZeta = db::field("ZETA"),
                  gNeto = db::field("NETO"), gIva = db::field("IVA");

  // Every write of the report starts with its CR LF: the last line of a run has none, and
  // the next run's first CR LF ends it.
  std::FILE* rep = std::fopen("ajuste_z.txt", "ab");
  if (!rep) throw xb::Error("BASE", xb::eg::Create, 2013, "Create error", "SET PRINTER", "ajuste_z.txt", errno);
  std::string out = "\r\n\r\nFecha    PV     N\xA7 Z       Pelago    Zeta Real    Diferencia  Fecha Z\r\n";

  const db::Field aIdSuc = db::field(aAjuste, "ID_SUC"), aFecha = db::field(aAjuste, "FECHA"),
                  aCompte = db::field(aAjuste, "COMPTE"), aNumero = db::field(aAjuste, "NUMERO"),
                  aBruto = db::field(aAjuste, "BRUTO"), aEfectivo = db::field(aAjuste, "EFECTIVO"),
                  aNeto = db::field(aAjuste, "NETO"), aIva = db::field(aAjuste, "IVA"),
                  aGravado = db::field(aAjuste, "GRAVADO"), aZeta2 = db::field(aAjuste, "ZETA"),
                  aPtoVta = db::field(aAjuste, "PTO_VTA"), aNumerox = db::field(aAjuste, "NUMEROX");

  // The lookups of ES_EL_ULTI only read compenca and compitem.
  std::unique_ptr<db::ReadWalk> lectura;
  int tramo = 0;
  for (db::goTop(); !db::eof(); db::skip()) {
    if (lectura && ++tramo == kTramo) {
      tramo = 0;
      lectura->renew();
    }
    const xb::Value neto = db::get(gNeto), total = db::get(zTotal);
    const double dif = total.num - neto.num;
    const int dec = std::max<int>(neto.dec, total.dec);
    out += "\r\n";
    out += xb::dtoc(db::date(gFecha), xb::rt().set) + ' ' + enLinea(db::get(gPtoVta)) + ' ' +
           enLinea(db::get(gZeta)) + ' ' + enLinea(neto) + ' ' + enLinea(total) + ' ' +
           xb::strNumber(dif, dec > 0 ? 11 + dec : 10, dec) + ' ' +
           xb::dtoc(db::date(zFecha), xb::rt().set);
    const bool ultimo = ES_EL_ULTI(v);
    if (!lectura && v.aUltiEnca) lectura = std::make_unique<db::ReadWalk>(std::vector<int>{v.aUltiEnca, v.aUltiItem});
    const double zeta = db::num(gZeta);
    const double difIva = db::num(zIva) - db::num(gIva);
    if ((ultimo && zeta > 0 && dif != 0) || (zeta > 0 && difIva != 0)) {
      db::select(aAjuste);
      db::appendBlank();
      db::put(aIdSuc, run.SUSU);
      db::putDate(aFecha, db::date(gFecha));
      db::put(aCompte, std::string_view("AZ"));
      db::put(aNumero, db::num(gPtoVta));
      db::put(aBruto, dif);
      db::put(aEfectivo, dif);
      db::put(aNeto, dif);
      db::put(aIva, difIva);
      db::put(aGravado, run.IVA_GEN_A == 0 ? 0.0 : difIva * 100 / run.IVA_GEN_A);
      db::put(aZeta2, zeta);
      db::put(aPtoVta, db::num(gPtoVta));
      db::put(aNumerox, db::num(gPtoVta));
      db::select(v.aTrova1z);
      out += " AZ!";
    }
  }
  lectura.reset();
  if (v.aUltiEnca) {
    db::select(v.aUltiItem);
    db::close();
    db::select(v.aUltiEnca);
    db::close();
    db::select(v.aTrova1z);
  }
  const bool escrito = std::fwrite(out.data(), 1, out.size(), rep) == out.size();
  if (std::fclose(rep) != 0 || !escrito)
    throw xb::Error("BASE", xb::eg::Write, 2014, "Write error", "SET PRINTER", "ajuste_z.txt", errno);

  auto& con = xb::console();
  con.qout("");
  con.qout("Aguarde Un Instante Mas...");
  con.qout("");
  db::closeAll();
  db::useNew("trova_1", db::Open::Shared);
  db::appendFrom("trova_1a");
  db::closeAll();
}

// Payment summary: the signed detail of every payment (trova_6o) and its totals per
// payment code (trova_6), which the Kestrum treasury files number by record.
void resumirPagos(Run& run) {
  const int a6 = db::useNew("trova_6", db::Open::Exclusive);
  db::zap();
  const db::Field fCompte = db::field(a6, "COMPTE"), fNumero = db::field(a6, "NUMERO"),
                  fTipo = db::field(a6, "TIPOPAGO"), fDesc = db::field(a6, "DESC_PAGO"),
                  fImp = db::field(a6, "IMP_PAGO"), fLot = db::field(a6, "TAR_LOT1"),
                  fCup = db::field(a6, "TAR_CUP1"), fAut = db::field(a6, "TAR_AUT1"),
                  fObs = db::field(a6, "OBS");
  const int a1 = db::useNew("trova_1", db::Open::Shared);
  db::readOnlyWalk();
  const db::Field tCompte = db::field("COMPTE"), tNumero = db::field("NUMERO");
  // Credit notes' amounts change sign: the amount just written is read back and written
  // negated, as soon as the record is made instead of in a walk of its own.
  auto negar = [&]() { db::put(fImp, db::num(fImp) * -1); };
  // APPEND FROM trova_1 FOR compte $ "TK_N1": the fields of the same name, value by value.
  xb::WorkArea& w1 = xb::area(a1);
  xb::WorkArea& w6 = xb::area(a6);
  std::vector<std::pair<db::Field, db::Field>> comunes;
  for (int i = 1; i <= w1.fieldCount(); ++i)
    if (w6.fieldPos(w1.fieldName(i)))
      comunes.emplace_back(db::field(a1, w1.fieldName(i)), db::field(a6, w1.fieldName(i)));
  xb::Value valor;
  for (db::goTop(); !db::eof(); db::select(a1), db::skip()) {
    const std::string_view compte = db::textView(tCompte);
    if (!xb::occursIn(compte, "TK_N1")) continue;
    const bool nota = xb::occursIn("N", compte);
    db::select(a6);
    db::appendBlank();
    db::Registro r6(a6);
    try {
      for (const auto& [o, d] : comunes) {
        w1.get(o.index, valor);
        r6.put(d, valor);
      }
    } catch (...) {
      // A value that does not fit leaves the new record deleted, as APPEND FROM does.
      w6.deleteRecord();
      w6.commit();
      throw;
    }
    if (w1.deleted()) w6.deleteRecord();
    if (nota) negar();
  }
  db::select(a6);
  db::commit();
  // One walk of trova_1 (a year of items) for all three kinds of line: the second
  // payments go to trova_6 as they come, the third ones and the insurers' shares wait in
  // memory and follow in the same order. Only a bounded number wait: past it, the record
  // where the first one left out stands is noted and a later walk from there writes the
  // rest, so memory does not grow with the year.
  const size_t kEnEspera = std::max<size_t>(run.enEspera, 1);
  struct Linea {
    xb::Value compte, numero;
    std::string tipo, desc;
    double imp = 0;
    xb::Value lot, cup, aut;  // a payment's card data
    std::string obs;          // an insurer's share: liquidation and its name
  };
  std::vector<Linea> terceros, seguros;
  long tercerosDesde = 0, segurosDesde = 0;  // first record whose line did not wait
  struct Pago {
    db::Field tipo, desc, imp, lot, cup, aut;
  };
  Pago pagos[2];
  for (int k = 2; k <= 3; ++k) {
    const std::string n = std::to_string(k);
    pagos[k - 2] = {db::field(a1, "TIPOPAGO" + n), db::field(a1, "DESC_PAGO" + n),
                    db::field(a1, "IMP_PAGO" + n), db::field(a1, "TAR_LOT" + n),
                    db::field(a1, "TAR_CUP" + n), db::field(a1, "TAR_AUT" + n)};
  }
  db::Field os, cosegu, cosegu2, enti, liq, nomLiq;
  if (run.HAY_KSTR) {
    os = db::field(a1, "OS");
    cosegu = db::field(a1, "COSEGU");
    cosegu2 = db::field(a1, "COSEGU2");
    enti = db::field(a1, "ID_ENTI");
    liq = db::field(a1, "LIQUIDAC");
    nomLiq = db::field(a1, "NOM_LIQ");
  }
  auto escribir = [&](const Linea& l) {
    db::select(a6);
    db::appendBlank();
    db::put(fCompte, l.compte);
    db::put(fNumero, l.numero);
    db::put(fTipo, l.tipo);
    db::put(fDesc, l.desc);
    db::put(fImp, l.imp);
    if (xb::occursIn("N", l.compte.str)) negar();
    if (l.obs.empty()) {
      db::put(fLot, l.lot);
      db::put(fCup, l.cup);
      db::put(fAut, l.aut);
    } else {
      db::put(fObs, l.obs);
    }
  };
  auto pago = [&](const Pago& p) {
    return Linea{db::get(tCompte), db::get(tNumero), db::text(p.tipo), db::text(p.desc),
                 db::num(p.imp), db::get(p.lot), db::get(p.cup), db::get(p.aut), {}};
  };
  auto esSeguro = [&]() {
    return run.HAY_KSTR && xb::occursIn(db::textView(tCompte), "TK_N1") &&
           !(db::num(os) == 0 && db::num(cosegu) == 0 && db::num(cosegu2) == 0);
  };
  auto seguro = [&]() {
    return Linea{db::get(tCompte), db::get(tNumero), "O", tolvo::STR_0(db::num(enti), 4), db::num(os),
                 {}, {}, {}, xb::strNumber(db::num(liq), 4, 0) + " " + db::text(nomLiq)};
  };
  db::select(a1);
  for (db::goTop(); !db::eof(); db::select(a1), db::skip()) {
    if (!xb::emptyText(db::textView(pagos[1].tipo)) && !tercerosDesde) {
      if (terceros.size() < kEnEspera) terceros.push_back(pago(pagos[1]));
      else tercerosDesde = db::recno();
    }
    if (!segurosDesde && esSeguro()) {
      if (seguros.size() < kEnEspera) seguros.push_back(seguro());
      else segurosDesde = db::recno();
    }
    if (!xb::emptyText(db::textView(pagos[0].tipo))) escribir(pago(pagos[0]));
  }
  for (const auto& l : terceros) escribir(l);
  terceros = {};
  if (tercerosDesde) {
    db::select(a1);
    for (db::goTo(tercerosDesde); !db::eof(); db::select(a1), db::skip())
      if (!xb::emptyText(db::textView(pagos[1].tipo))) escribir(pago(pagos[1]));
  }
  for (const auto& l : seguros) escribir(l);
  seguros = {};
  if (segurosDesde) {
    db::select(a1);
    for (db::goTo(segurosDesde); !db::eof(); db::select(a1), db::skip())
      if (esSeguro()) escribir(seguro());
  }
  db::select(a6);
  db::indexOn("desc_pago", "trova_6");
  db::totalTo("desc_pago", {"IMP_PAGO"}, "trova_6a");
  db::closeAll();
  db::fileCopy("trova_6.dbf", "trova_6o.dbf");
  db::fileCopy("trova_6a.dbf", "trova_6.dbf");
  db::fileErase("trova_6a.dbf");
}

}  // namespace

void VENTAS(Run& run) {
  XB_ROUTINE("VENTAS");
  Ventas v;
  Lend lend("VENTAS", &v);  // GET_ZETA() and the others, called by name, work on v
  Campos c;
  prepararVentas(run, v, c);
  recorrerVentas(run, v, c);
  conciliarZetas(run, v);
  resumirPagos(run);
  if (run.esZorafe()) COMPACTA_N1(run);
}

}  // namespace pel2tro2
