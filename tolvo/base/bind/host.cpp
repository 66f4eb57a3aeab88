#include "tolvo/base/bind/host.h"

#include <cmath>

#include "tolvo/base/bind/args.h"
#include "xbase/core/error.h"
#include "xbase/expr/memvar.h"

namespace tolvo {

namespace {
[[noreturn]] void wrongType(const char* name) {
  throw xb::variableTypeError(name);
}
}  // namespace

xb::Value numberValue(double n) {
  if (std::trunc(n) == n && std::fabs(n) < 1e15) return xb::Value::integer(static_cast<long long>(n));
  return xb::Value::decimal(n, 2);
}

bool HostVar::exists() const { return xb::memvars().find(name_) != nullptr; }

std::string textOf(const xb::Value& v) { return v.isText() ? v.str : std::string(); }

xb::Value HostVar::valueOr(xb::Value fallback) const {
  const xb::Value* v = xb::memvars().find(name_);
  return v ? *v : std::move(fallback);
}

std::string HostVar::textOrEmpty() const { return textOf(valueOr(xb::Value())); }

bool HostVar::isTrue() const {
  const xb::Value v = valueOr(xb::Value());
  return v.isLogical() && v.log;
}

xb::Value& HostVar::ref() const {
  xb::Value* v = xb::memvars().find(name_);
  if (!v) throw xb::noVariable(name_);
  return *v;
}

void HostVar::set(xb::Value v) const { xb::memvars().assign(name_, std::move(v)); }

double HostNum::num() const {
  const xb::Value& v = ref();
  if (!v.isNumber()) wrongType(name());
  return v.num;
}

const HostNum& HostNum::operator=(double v) const {
  set(numberValue(v));
  return *this;
}

std::string HostText::text() const {
  const xb::Value& v = ref();
  if (!v.isText()) wrongType(name());
  return v.str;
}

const HostText& HostText::operator=(std::string v) const {
  set(xb::Value::text(std::move(v)));
  return *this;
}

xb::Value HostDate::date() const {
  const xb::Value& v = ref();
  if (!v.isDate()) wrongType(name());
  return v;
}

const HostDate& HostDate::operator=(xb::Value v) const {
  if (!v.isDate()) wrongType(name());
  set(std::move(v));
  return *this;
}

bool HostFlag::flag() const {
  const xb::Value& v = ref();
  if (!v.isLogical()) wrongType(name());
  return v.log;
}

const HostFlag& HostFlag::operator=(bool v) const {
  set(xb::Value::logical(v));
  return *this;
}

std::size_t HostArray::size() const {
  const xb::Value& v = ref();
  if (!v.isArray() || !v.arr) wrongType(name());
  return v.arr->size();
}

xb::Value& HostArray::at(std::size_t i) const {
  xb::Value& v = ref();
  if (!v.isArray() || !v.arr) wrongType(name());
  if (i < 1 || i > v.arr->size()) throw xb::boundError(1132, "array access");
  return (*v.arr)[i - 1];
}

void HostArray::resize(std::size_t n) const {
  xb::Value& v = ref();
  if (!v.isArray() || !v.arr) wrongType(name());
  v.arr->resize(n);
}

const Host& host() {
  static const Host views;
  return views;
}

void declareHostVars() {
  const Host& h = host();
  auto declare = [](const HostVar& var, xb::Value v) {
    if (!var.exists()) xb::memvars().makePublic(var.name(), std::move(v));
  };
  auto num = [&](const HostVar& var, double n) { declare(var, numberValue(n)); };
  auto text = [&](const HostVar& var, const char* s) { declare(var, xb::Value::text(s)); };
  auto blanks = [&](const HostVar& var, std::size_t width) {
    declare(var, xb::Value::text(std::string(width, ' ')));
  };
  auto emptyDate = [&](const HostVar& var) { declare(var, xb::Value::date(0)); };
  auto flag = [&](const HostVar& var) { declare(var, xb::Value::logical(false)); };

  num(h.ESCAPAR, 27); num(h.ENTER, 13); num(h.PGUP, 18); num(h.PGDN, 3);
  num(h.TEC_HOME, 1); num(h.TEC_END, 6); num(h.TEC_INSE, 22); num(h.TEC_DELE, 7);
  num(h.F1, 28); num(h.F2, -1); num(h.F3, -2); num(h.F4, -3); num(h.F5, -4);
  num(h.F6, -5); num(h.F7, -6); num(h.F8, -7); num(h.F9, -8);
  num(h.VDDR, 0); num(h.CAJER, 0); num(h.ID_SUC2, 0); num(h.TEC1, 0);
  text(h.N_VDDR, ""); text(h.PERFIL2, ""); text(h.MAQUINA, "");
  text(h.ARCH_FECHA, ""); text(h.SYS_FEC, ""); text(h.OLIN, "1");
  num(h.SCREENH, 768); num(h._LETRA_S, 16); num(h._LETRA_W, 8);
  text(h.NORMAL, "W"); text(h.REVERSO, "N/W"); text(h.SUBRAYA, "U"); text(h.INTENSO, "W+");
  text(h.INTENSO2, "W+*");
  num(h.TEL_1_FILA, 12); text(h.TEL_1_X, "");
  declare(h.DESC, xb::Value::array()); declare(h.CODIG2, xb::Value::array());
  declare(h.CANTID, xb::Value::array());
  num(h.FLUJO2, 1); num(h.TOPEMAX, 0); num(h.CODCLI2, 0);
  // Entry fields: a supplier code as proveenc keeps it, the customer's CUIT with its dashes,
  // the licence as the prescriber lists key it, names and clinic code as the pick-lists cut
  // them. The registry name stays empty (no registry) and the plan list's SUSU is "00"
  // (no plan of another branch is marked suspended).
  blanks(h.COD_PROV2, 6); text(h.COS_L_PADR, ""); blanks(h.CUIT2, 13); blanks(h.MATRIC2, 10);
  text(h.SUSU, "00"); blanks(h.NOMB2, 25); blanks(h.NOMMED2, 25); blanks(h.CLIN2, 6);
  // Pick-list results: the laboratory, family and monodrug numbers; texts the lists build
  // by trimming or appending start empty; presentation period and date, document type and
  // filter mode at their fields' widths.
  num(h.MONI, 0); num(h.FAMIL, 0); num(h.LABOS, 0);
  text(h.LA_FLA, ""); text(h.LIQ, ""); blanks(h.CUAL, 1); blanks(h.PERI_2, 6);
  emptyDate(h.F_PRES_2); blanks(h.TIPO22, 2); blanks(h.TIPO_FILT, 1); text(h.NOM_FILT, "");
  text(h.QUE_TABX, ""); flag(h.ANULA_COB2); flag(h.SOLO_LIQ2);
  // Traceability: the raw code as the manual form's field holds it, GTIN, serial and lot at
  // their widths, no expiry; the last lot and expiry offered for the next pack.
  blanks(h.TRAZA_TZ, 60); blanks(h.TRAZA_CB, 14); blanks(h.TRAZA_SE, 20);
  blanks(h.TRAZA_LO, 10); emptyDate(h.TRAZA_VE); flag(h.TRAZA_OK);
  blanks(h.ULT_LOTE, 10); emptyDate(h.ULT_VENC);
}

}  // namespace tolvo
