// The register's search: the typed text sought in the current order, the name-like orders
// upper-cased without trailing blanks, the customer-number order as a number.
#include <string>

#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/form.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/customers/customers.h"
#include "tolvo/customers/orders.h"
#include "tolvo/customers/panza.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
constexpr int kAnswerWidth = 30;
constexpr const char* kAnswer = "QUE_BUSCA";
constexpr const char* kDocumentStart = "DNI";
}  // namespace

namespace cli {
// The search box, in the colour in force (the scheme's intense one).
constexpr Box kSearchBox{10, 20, 12, 64};
constexpr FormItem kSearchItems[] = {
    {.row = 11, .col = at(22), .label = "Que busca?", .var = kAnswer},
};
constexpr Form kSearchForm{.items = kSearchItems, .saved = kSearchBox, .frame = kSearchBox};

void declareSearch() { xb::memvars().makePrivate(kAnswer, xb::Value::text(std::string(kAnswerWidth, ' '))); }
}  // namespace cli

void BUSCA23() {
  XB_ROUTINE("BUSCA23");
  const Host& h = host();
  xb::PrivateScope scope;
  const xb::Value o = HostVar("ORDEN").valueOr(xb::Value());
  const int orden = o.isNumber() ? static_cast<int>(o.num) : 0;

  con::setCursor(1);
  con::setColor(h.INTENSO.text());
  std::string start = orden == cli::kDocumentOrder ? kDocumentStart : "";
  start.resize(kAnswerWidth, ' ');
  xb::memvars().makePrivate(kAnswer, xb::Value::text(start));
  readForm(cli::kSearchForm);
  const std::string answer = xb::upper(HostVar(kAnswer).textOrEmpty());

  if (con::lastKey() != static_cast<int>(h.ESCAPAR.num())) {
    const xb::Value key = orden == cli::kNumberOrder ? xb::Value::number(xb::valNumber(answer), 6, 0)
                                                     : xb::Value::text(xb::rtrim(answer));
    const cli::Spot before = cli::here();
    // Beyond the last key the customer shown stays; with soft seek a value without a match
    // stops on the next key.
    if (!db::seek(key) && db::eof()) cli::backTo(before);
  }
  con::setColor(h.NORMAL.text());
  con::setCursor(0);
}

}  // namespace tolvo
