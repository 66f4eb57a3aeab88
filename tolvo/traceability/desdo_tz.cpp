#include <string>
#include <vector>

#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/traceability/traza.h"
#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {

// The scanner's group separator as the code reaches us: key 29 is typed as "@" while the
// capture form is read, some scanners send the text "<GS>", others double it.
constexpr char kSep = '@';
constexpr std::string_view kGsTexto = "<GS>";
constexpr std::string_view kPrefijoC1 = "+C1";  // symbology prefix some scanners add

// GS1 application identifiers the suite reads.
constexpr std::string_view kIdGtin = "01", kIdSerie = "21", kIdLote = "10",
                           kIdVence = "17", kIdFabrica = "11";
constexpr std::size_t kLargoGtin = 14;
constexpr std::size_t kLargoFecha = 8;  // identifier and YYMMDD
// The lot (or serial) that follows an expiry without a separator starts after the
// expiry's 8 characters and the 2 of its own identifier.
constexpr std::size_t kTrasFecha = 10;
constexpr std::size_t kMinLargo = 20;  // a code must be longer than this once trimmed

// SUBSTR(S, FROM, LEN) with 1-based FROM; never beyond the text (a short or cut code
// reaches every position here).
std::string sub(std::string_view s, std::size_t from, std::size_t len = std::string::npos) {
  if (from == 0 || from > s.size()) return {};
  return std::string(s.substr(from - 1, len));
}

bool empieza(std::string_view s, std::string_view id) { return s.substr(0, id.size()) == id; }

// STRTRAN: every occurrence, left to right, the text after a replacement not rescanned.
std::string strtran(std::string_view s, std::string_view de, std::string_view a) {
  std::string r;
  for (std::size_t i = 0; i < s.size();) {
    if (s.substr(i, de.size()) == de) {
      r += a;
      i += de.size();
    } else {
      r += s[i++];
    }
  }
  return r;
}

// The date of an element: "20" and its six characters at positions 3 to 8 read as
// yyyymmdd. Fewer than six characters, other than digits, or no such day: the empty date.
int32_t fechaDe(std::string_view elemento) {
  const std::string seis = sub(elemento, 3, 6);
  if (seis.size() < 6) return 0;
  return xb::stod("20" + seis);
}

// An element of variable length: its text from position 3 up to the first separator,
// and what follows that separator (nothing when no separator ends it).
struct Campo {
  std::string texto;
  bool cortado = false;  // a separator ended it
  std::string resto;
};
Campo campoDe(std::string_view r) {
  Campo c;
  const std::size_t at = r.find(kSep);
  if (at == std::string_view::npos) {
    c.texto = sub(r, 3);
    return c;
  }
  c.texto = at > 2 ? std::string(r.substr(2, at - 2)) : std::string();
  c.cortado = true;
  c.resto = std::string(r.substr(at + 1));
  return c;
}

}  // namespace

namespace traza {

std::string pad(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}

std::string unSeparador(std::string_view cod) {
  return strtran(strtran(cod, kGsTexto, std::string(1, kSep)), "@@", "@");
}

bool pareceGs1(std::string_view t) {
  return xb::alltrimView(t).size() > kMinLargo && t.find(kIdGtin) != std::string::npos &&
         t.find(kIdSerie) != std::string::npos && (t[0] == '0' || t[0] == '1' || t[0] == '2');
}

}  // namespace traza

using traza::pad;

LecturaTraza leerTraza(std::string_view code) {
  LecturaTraza l;
  std::string t(code);
  if (empieza(t, kPrefijoC1)) t.erase(0, kPrefijoC1.size());
  t = xb::alltrim(t);
  // One trailing "@" (the scanner's last separator, typed) is dropped; "<GS>" is not.
  if (!t.empty() && t.back() == kSep) t.back() = ' ';
  t = traza::unSeparador(t);
  l.t = t;

  l.aceptado = traza::pareceGs1(t);
  if (!l.aceptado || !empieza(t, kIdGtin)) return l;

  auto serie = [&](std::string_view s) { l.se = pad(s, kAnchoSe); };
  auto lote = [&](std::string_view s) { l.lo = pad(s, kAnchoLo); };
  l.cb = pad(sub(t, 3, kLargoGtin), kAnchoCb);

  if (t.find(kSep) == std::string::npos) {
    // GTIN, identifier and serial, whatever the identifier says.
    serie(sub(t, 3 + kLargoGtin + 2));
    lote("");
    l.ve = 0;
    return l;
  }

  std::string r = sub(t, 3 + kLargoGtin);
  const Campo c = campoDe(r);
  if (empieza(r, kIdSerie)) {
    serie(c.cortado ? c.texto : "");
    if (!c.cortado) return l;
    r = c.resto;
    if (empieza(r, kIdVence)) {
      l.ve = fechaDe(r);
      lote(xb::alltrim(sub(r, kTrasFecha + 1)));
    } else if (empieza(r, kIdLote)) {
      const Campo c2 = campoDe(r);
      lote(c2.texto);
      if (c2.cortado) l.ve = fechaDe(c2.resto);
    }
  } else if (empieza(r, kIdLote)) {
    lote(c.cortado ? c.texto : "");
    if (c.cortado && empieza(c.resto, kIdVence)) {
      l.ve = fechaDe(c.resto);
      serie(xb::alltrim(sub(c.resto, kTrasFecha + 1)));
    }
  } else if (empieza(r, kIdVence)) {
    l.ve = fechaDe(r);
    r = sub(r, kLargoFecha + 1);
    if (empieza(r, kIdFabrica)) r = sub(r, kLargoFecha + 1);
    const Campo c2 = campoDe(r);
    if (empieza(r, kIdSerie)) {
      serie(c2.texto);
      if (c2.cortado) lote(xb::alltrim(sub(c2.resto, 3)));
    } else if (empieza(r, kIdLote)) {
      lote(c2.texto);
      if (c2.cortado) serie(xb::alltrim(sub(c2.resto, 3)));
    }
  }
  return l;
}

namespace {

// A host text as the form's field holds it: cut or padded to N, blanks when the variable
// holds no text.
std::string textoDe(const HostVar& v, std::size_t n) {
  const xb::Value x = v.exists() ? v.get() : xb::Value();
  return pad(x.isText() ? std::string_view(x.str) : std::string_view(), n);
}

bool enBlanco(const HostVar& v) {
  if (!v.exists()) return true;
  const xb::Value x = v.get();
  return !x.isText() || xb::alltrimView(x.str).empty();
}

}  // namespace

bool DESDO_TZ(std::string LAST_COD, bool TEC) {
  XB_ROUTINE("DESDO_TZ");
  const Host& h = host();
  const LecturaTraza l = leerTraza(LAST_COD);
  if (!l.aceptado) h.TRAZA_TZ.set(xb::Value::text(std::string(kAnchoTz, ' ')));
  if (l.cb) h.TRAZA_CB.set(xb::Value::text(*l.cb));
  if (l.se) h.TRAZA_SE.set(xb::Value::text(*l.se));
  if (l.lo) h.TRAZA_LO.set(xb::Value::text(*l.lo));
  if (l.ve) h.TRAZA_VE.set(xb::Value::date(*l.ve));

  if (TEC && !l.t.empty() && !enBlanco(h.TRAZA_TZ)) {
    // Typed into the serial, lot and expiry fields that follow, one key per byte: a ";"
    // in a serial is a ";", not the Enter that KEYBOARD would make of it.
    std::vector<int> teclas;
    auto escribir = [&](std::string_view s) {
      for (unsigned char ch : s) teclas.push_back(ch);
    };
    escribir(textoDe(h.TRAZA_SE, kAnchoSe));
    teclas.push_back(con::key::Enter);
    if (!enBlanco(h.TRAZA_LO)) {
      escribir(textoDe(h.TRAZA_LO, kAnchoLo));
      teclas.push_back(con::key::Enter);
      const xb::Value ve = h.TRAZA_VE.exists() ? h.TRAZA_VE.get() : xb::Value();
      escribir(xb::dtoc(ve.isDate() ? ve.jd : 0, xb::rt().set));
    }
    con::stuff(teclas);
  }
  return true;
}

}  // namespace tolvo
