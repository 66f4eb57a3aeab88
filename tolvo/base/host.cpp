/*
 * Typed views over the suite's public memory variables, each looked up by name at every access.
 * HostNum, HostText and HostArray throw a data type error naming the variable when its value has
 * another type. host() hands out one shared set of views, and declareHostVars creates the
 * variables, leaving any existing ones untouched.
 */
#include "tolvo/base/host.h"

#include <cmath>

#include "tolvo/base/args.h"
#include "xbase/core/error.h"
#include "xbase/expr/memvar.h"

namespace tolvo {

namespace {
[[noreturn]] void wrongType(const char* name) {
  // The error names the variable whose value had the wrong type.
  throw xb::Error("BASE", xb::eg::DataType, 1003, "Data type error", name);
}
}  // namespace

xb::Value numberValue(double n) {
  // Whole numbers under 1e15 in size become integers, and the rest become decimals with 2
  // decimals. For example, 12.0 gives integer 12, while 12.5 and 1e15 give decimals.
  if (std::trunc(n) == n && std::fabs(n) < 1e15) return xb::Value::integer(static_cast<long long>(n));
  return xb::Value::decimal(n, 2);
}

bool HostVar::exists() const { return xb::memvars().find(name_) != nullptr; }

xb::Value& HostVar::ref() const {
  xb::Value* v = xb::memvars().find(name_);
  // A missing variable throws instead of being created; exists() tests for it first.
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

std::size_t HostArray::size() const {
  const xb::Value& v = ref();
  // An array value without storage also counts as the wrong type.
  if (!v.isArray() || !v.arr) wrongType(name());
  return v.arr->size();
}

xb::Value& HostArray::at(std::size_t i) const {
  xb::Value& v = ref();
  if (!v.isArray() || !v.arr) wrongType(name());
  // Indexes are 1-based as in the engine: i = 1 reads element 0, and both 0 and size()+1 throw
  // bound error 1132.
  if (i < 1 || i > v.arr->size()) throw xb::Error("BASE", xb::eg::Bound, 1132, "Bound error", "array access");
  return (*v.arr)[i - 1];
}

void HostArray::resize(std::size_t n) const {
  xb::Value& v = ref();
  if (!v.isArray() || !v.arr) wrongType(name());
  v.arr->resize(n);
}

const Host& host() {
  // Built on the first call and shared by every later caller.
  static const Host views;
  return views;
}

void declareHostVars() {
  const Host& h = host();
  auto declare = [](const HostVar& var, xb::Value v) {
    // Only a missing variable is made public, so values already set survive and a second call
    // changes nothing.
    if (!var.exists()) xb::memvars().makePublic(var.name(), std::move(v));
  };
  auto num = [&](const HostVar& var, double n) { declare(var, numberValue(n)); };
  auto text = [&](const HostVar& var, const char* s) { declare(var, xb::Value::text(s)); };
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
  for (const HostVar* v : {&h.COD_PROV2, &h.COS_L_PADR, &h.CUIT2, &h.MATRIC2, &h.SUSU, &h.NOMB2,
                           &h.NOMMED2, &h.CLIN2, &h.MONI, &h.FAMIL, &h.LABOS, &h.LA_FLA, &h.LIQ,
                           &h.CUAL, &h.PERI_2, &h.F_PRES_2, &h.TIPO22, &h.TIPO_FILT, &h.NOM_FILT,
                           &h.QUE_TABX, &h.ANULA_COB2, &h.SOLO_LIQ2, &h.TRAZA_TZ, &h.TRAZA_CB,
                           &h.TRAZA_SE, &h.TRAZA_LO, &h.TRAZA_VE, &h.TRAZA_OK, &h.ULT_LOTE,
                           &h.ULT_VENC})
    flag(*v);
}

}  // namespace tolvo
