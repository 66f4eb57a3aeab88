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
constexpr std::string_view kGsText = "<GS>";
constexpr std::string_view kPrefixC1 = "+C1";  // symbology prefix some scanners add

// GS1 application identifiers the suite reads.
constexpr std::string_view kIdGtin = "01", kIdSerial = "21", kIdLot = "10",
                           kIdExpiry = "17", kIdMaker = "11";
constexpr std::size_t kGtinLength = 14;
constexpr std::size_t kDateLength = 8;  // identifier and YYMMDD
// The lot (or serial) that follows an expiry without a separator starts after the
// expiry's 8 characters and the 2 of its own identifier.
constexpr std::size_t kAfterDate = 10;
constexpr std::size_t kMinLength = 20;  // a code must be longer than this once trimmed

// SUBSTR(S, FROM, LEN) with 1-based FROM; never beyond the text (a short or cut code
// reaches every position here).
std::string sub(std::string_view s, std::size_t from, std::size_t len = std::string::npos) {
  if (from == 0 || from > s.size()) return {};
  return std::string(s.substr(from - 1, len));
}

bool startsWith(std::string_view s, std::string_view id) { return s.substr(0, id.size()) == id; }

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
int32_t dateOf(std::string_view element) {
  const std::string six = sub(element, 3, 6);
  if (six.size() < 6) return 0;
  return xb::stod("20" + six);
}

// An element of variable length: its text from position 3 up to the first separator,
// and what follows that separator (nothing when no separator ends it).
struct Element {
  std::string text;
  bool cut = false;  // a separator ended it
  std::string rest;
};
Element elementOf(std::string_view r) {
  Element c;
  const std::size_t at = r.find(kSep);
  if (at == std::string_view::npos) {
    c.text = sub(r, 3);
    return c;
  }
  c.text = at > 2 ? std::string(r.substr(2, at - 2)) : std::string();
  c.cut = true;
  c.rest = std::string(r.substr(at + 1));
  return c;
}

}  // namespace

namespace traza {

std::string pad(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}

std::string oneSeparator(std::string_view cod) {
  return strtran(strtran(cod, kGsText, std::string(1, kSep)), "@@", "@");
}

bool looksGs1(std::string_view t) {
  return xb::alltrimView(t).size() > kMinLength && t.find(kIdGtin) != std::string::npos &&
         t.find(kIdSerial) != std::string::npos && (t[0] == '0' || t[0] == '1' || t[0] == '2');
}

}  // namespace traza

using traza::pad;

ScannedTrace readTrace(std::string_view code) {
  ScannedTrace l;
  std::string t(code);
  if (startsWith(t, kPrefixC1)) t.erase(0, kPrefixC1.size());
  t = xb::alltrim(t);
  // One trailing "@" (the scanner's last separator, typed) is dropped; "<GS>" is not.
  if (!t.empty() && t.back() == kSep) t.back() = ' ';
  t = traza::oneSeparator(t);
  l.t = t;

  l.accepted = traza::looksGs1(t);
  if (!l.accepted || !startsWith(t, kIdGtin)) return l;

  auto setSerial = [&](std::string_view s) { l.se = pad(s, kWidthSe); };
  auto setLot = [&](std::string_view s) { l.lo = pad(s, kWidthLo); };
  l.cb = pad(sub(t, 3, kGtinLength), kWidthCb);

  if (t.find(kSep) == std::string::npos) {
    // GTIN, identifier and serial, whatever the identifier says.
    setSerial(sub(t, 3 + kGtinLength + 2));
    setLot("");
    l.ve = 0;
    return l;
  }

  std::string r = sub(t, 3 + kGtinLength);
  const Element c = elementOf(r);
  if (startsWith(r, kIdSerial)) {
    setSerial(c.cut ? c.text : "");
    if (!c.cut) return l;
    r = c.rest;
    if (startsWith(r, kIdExpiry)) {
      l.ve = dateOf(r);
      setLot(xb::alltrim(sub(r, kAfterDate + 1)));
    } else if (startsWith(r, kIdLot)) {
      const Element c2 = elementOf(r);
      setLot(c2.text);
      if (c2.cut) l.ve = dateOf(c2.rest);
    }
  } else if (startsWith(r, kIdLot)) {
    setLot(c.cut ? c.text : "");
    if (c.cut && startsWith(c.rest, kIdExpiry)) {
      l.ve = dateOf(c.rest);
      setSerial(xb::alltrim(sub(c.rest, kAfterDate + 1)));
    }
  } else if (startsWith(r, kIdExpiry)) {
    l.ve = dateOf(r);
    r = sub(r, kDateLength + 1);
    if (startsWith(r, kIdMaker)) r = sub(r, kDateLength + 1);
    const Element c2 = elementOf(r);
    if (startsWith(r, kIdSerial)) {
      setSerial(c2.text);
      if (c2.cut) setLot(xb::alltrim(sub(c2.rest, 3)));
    } else if (startsWith(r, kIdLot)) {
      setLot(c2.text);
      if (c2.cut) setSerial(xb::alltrim(sub(c2.rest, 3)));
    }
  }
  return l;
}

namespace {

// A host text as the form's field holds it: cut or padded to N, blanks when the variable
// holds no text.
std::string textOf(const HostVar& v, std::size_t n) {
  const xb::Value x = v.exists() ? v.get() : xb::Value();
  return pad(x.isText() ? std::string_view(x.str) : std::string_view(), n);
}

bool isBlank(const HostVar& v) {
  if (!v.exists()) return true;
  const xb::Value x = v.get();
  return !x.isText() || xb::alltrimView(x.str).empty();
}

}  // namespace

bool DESDO_TZ(std::string LAST_COD, bool TEC) {
  XB_ROUTINE("DESDO_TZ");
  const Host& h = host();
  const ScannedTrace l = readTrace(LAST_COD);
  if (!l.accepted) h.TRAZA_TZ.set(xb::Value::text(std::string(kWidthTz, ' ')));
  if (l.cb) h.TRAZA_CB.set(xb::Value::text(*l.cb));
  if (l.se) h.TRAZA_SE.set(xb::Value::text(*l.se));
  if (l.lo) h.TRAZA_LO.set(xb::Value::text(*l.lo));
  if (l.ve) h.TRAZA_VE.set(xb::Value::date(*l.ve));

  if (TEC && !l.t.empty() && !isBlank(h.TRAZA_TZ)) {
    // Typed into the serial, lot and expiry fields that follow, one key per byte: a ";"
    // in a serial is a ";", not the Enter that KEYBOARD would make of it.
    std::vector<int> teclas;
    auto typeIn = [&](std::string_view s) {
      for (unsigned char ch : s) teclas.push_back(ch);
    };
    typeIn(textOf(h.TRAZA_SE, kWidthSe));
    teclas.push_back(con::key::Enter);
    if (!isBlank(h.TRAZA_LO)) {
      typeIn(textOf(h.TRAZA_LO, kWidthLo));
      teclas.push_back(con::key::Enter);
      const xb::Value ve = h.TRAZA_VE.exists() ? h.TRAZA_VE.get() : xb::Value();
      typeIn(xb::dtoc(ve.isDate() ? ve.jd : 0, xb::rt().set));
    }
    con::stuff(teclas);
  }
  return true;
}

}  // namespace tolvo
