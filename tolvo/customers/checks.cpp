// The checks that run while a customer form is filled in: the document-type hint, the CUIT
// check digit, the document and the file-number checks.
#include <cmath>
#include <string>

#include "tolvo/base/box.h"
#include "tolvo/base/cartel.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/customers/customers.h"
#include "tolvo/customers/orders.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"
#include "xbase/core/error.h"

namespace tolvo {

namespace {

// The hint box of the document type, and what it stands on (kept in P_TFP: the box stays
// while the field is read and SACA_TDOC takes it down).
constexpr Box kHintBox{7, 19, 14, 25};
constexpr int kHintCol = 21;
constexpr const char* kDocumentTypes[] = {"DNI", "CI", "LC", "LE", "PAS", "DEX"};

// CUIT: eleven digits, the last one checking the first ten with these weights.
constexpr int kCuitDigits = 11;
constexpr int kCuitWeights[10] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};

// A DNI of a customer who is not a registered VAT payer lies in this range.
constexpr double kDniLow = 1000000, kDniHigh = 99999999;

std::string varText(const char* name) { return textOf(HostVar(name).ref()); }

// The current record and order, put back by the destructor.
class KeepPlace {
 public:
  KeepPlace() : spot_(cli::here()), order_(db::indexOrd()) {}
  ~KeepPlace() {
    xb::deferFailures([this] {
      db::setOrder(order_);
      cli::backTo(spot_);
    });
  }
  bool isSelf() const { return !spot_.eof && db::recno() == spot_.rec; }

 private:
  cli::Spot spot_;
  int order_;
};

}  // namespace

bool PONE_TDOC() {
  XB_ROUTINE("PONE_TDOC");
  const Host& h = host();
  OpenBox box(kHintBox, h.NORMAL.text());  // left in the normal colour
  HostVar("P_TFP").set(xb::Value::text(box.under()));
  box.draw(h.INTENSO.text());
  int row = kHintBox.top + 1;
  for (const char* t : kDocumentTypes) con::say(row++, kHintCol, t);
  box.keep();
  return true;
}

bool SACA_TDOC() {
  XB_ROUTINE("SACA_TDOC");
  const std::string under = HostVar("P_TFP").textOrEmpty();
  // P_TFP holds a blank until the first hint: there is nothing to put back then.
  if (under.size() > 1) con::restore(kHintBox.top, kHintBox.left, kHintBox.bottom, kHintBox.right, under);
  return true;
}

bool VALCUIT(xb::Value CUIT) {
  XB_ROUTINE("VALCUIT");
  double n = 0;
  if (CUIT.isNumber()) {
    n = CUIT.num;
  } else if (CUIT.isText()) {
    std::string digits;
    for (char c : CUIT.str)
      if (c != '-') digits += c;
    n = xb::valNumber(digits);
  }
  if (n == 0) return true;  // an empty CUIT is allowed
  const std::string s = xb::strNumber(n, kCuitDigits, 0);
  for (char c : s)
    if (c < '0' || c > '9') return false;  // fewer digits (blanks) or more (asterisks)
  int sum = 0;
  for (int i = 0; i < 10; ++i) sum += (s[static_cast<std::size_t>(i)] - '0') * kCuitWeights[i];
  const int r = sum % 11;
  const int check = r <= 1 ? 0 : 11 - r;
  return s[10] - '0' == check;
}

bool OK_DOCU() {
  XB_ROUTINE("OK_DOCU");
  const std::string tipo = varText("TIPO_DOC2");
  const std::string documento = varText("DOCUMENTO2");
  bool ok = true;
  {
    KeepPlace keep;
    if (cli::selectOrder(cli::kDocumentOrder) && db::seek(xb::Value::text(tipo + documento)) && !keep.isSelf()) {
      CARTEL_1("Existe Otro Cliente Con Este Documento!");
      ok = false;
    }
  }
  if (tipo.find("DNI") != std::string::npos && xb::rtrim(varText("POSICION2")) != "I") {
    const double n = xb::valNumber(documento);
    if (n < kDniLow || n > kDniHigh) ok = false;
  }
  return ok;
}

bool OK_LEGAJO() {
  XB_ROUTINE("OK_LEGAJO");
  const std::string legajo = varText("AF_OS32");
  bool ok = true;
  // Most customers have no file number: a blank one is nobody's, and asking about it would
  // put the question on almost every edit.
  if (xb::alltrim(legajo).empty()) {
    xb::rt().set.exact = false;
    return ok;
  }
  {
    KeepPlace keep;
    xb::rt().set.exact = true;
    if (cli::selectOrder(cli::kFileNumberOrder) && db::seek(xb::Value::text(legajo)) && !keep.isSelf())
      ok = CARTEL_1G("Existe Otro Cliente Con Este Legajo! Procede Igualmente?").log;
    xb::rt().set.exact = false;  // the suite's check leaves it off, whatever it was
  }
  return ok;
}

}  // namespace tolvo
