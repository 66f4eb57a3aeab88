// The plan's prescription rules: whether the prescriber's licence must be entered, whether
// a controlled drug is involved, the product filters and the licence prefixes; and the F12
// key of a sale, which shows the plan's notes or its page on the pharmacy's intranet.
#include <cstring>

#include "tolvo/base/base.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/bind/platform.h"
#include "tolvo/lookups/lookups.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"
#include "xbase/ui/memoedit.h"

namespace tolvo {

namespace {
constexpr int kF12 = -41;
constexpr const char* kProducts = "PRODUCTO";
constexpr const char* kPlans = "LIQUIDA";
// The monodrugs listed under this filter do not make a sale need the licence.
constexpr double kPsiFilter = 997;
// The intranet's document site: setting of point 0 holding scheme, host and port.
constexpr const char* kIntranetSetting = "intranet_url";
constexpr const char* kPlanPagePath = "/share/page/site/obras-sociales/corvane-rd-obrasocial";

// A product under a controlled list (psychotropics, narcotics, watched sale) or sold under
// archived or official prescription. A blank code never counts.
bool controlled() {
  const std::string psi = db::field(kProducts, "PSI").str, vl = db::field(kProducts, "VL").str;
  const char c1 = psi.empty() ? ' ' : psi[0], c2 = vl.empty() ? ' ' : vl[0];
  return (c1 != ' ' && std::strchr("2346789AS", c1) != nullptr) ||
         (c2 != ' ' && std::strchr("34", c2) != nullptr);
}

double numberOf(const xb::Value& v) { return v.isNumber() ? v.num : xb::valNumber(v.str); }

struct FilterTable {
  char letter;
  const char* table;
  const char* field;  // of the product
  int width;          // of the code in the key
};
constexpr FilterTable kFilters[] = {
    {'L', "filt_la", "LABORA", 4}, {'D', "filt_de", "DEPTO", 4},
    {'F', "filt_fa", "FAMILIA", 5}, {'M', "filt_mo", "MONODROGA", 5}};
}  // namespace

bool OBLI_MAT() {
  XB_ROUTINE("OBLI_MAT");
  const std::string types = GET_INI("q_t_liq", "0", std::string("S"));
  const std::string required = GET_INI("obli_matri", "0", std::string());
  if (required.empty()) return false;
  if (xb::upper(db::field(kPlans, "COMEN2").str).find("NO_MATRI") != std::string::npos) return false;
  const std::string tipo = db::field(kPlans, "TIPO").str;
  // TIPO $ q_t_liq: the plan's type (as stored, blanks included) within the letters.
  if (types.find(tipo) == std::string::npos) return false;
  if (types.find('P') != std::string::npos) return ES_PSI(true);
  return true;
}

bool ES_PSI(std::optional<bool> ES_PV) {
  XB_ROUTINE("ES_PSI");
  if (!ES_PV.value_or(false)) return controlled();
  const Host& h = host();
  const auto lines = static_cast<std::size_t>(h.TOPEMAX.num());
  for (std::size_t i = 1; i <= lines; ++i) {
    const xb::Value& qty = h.CANTID.at(i);
    if (qty.isNumber() && qty.num == 0) continue;
    const xb::Value& code = h.CODIG2.at(i);
    // A code missing from the table leaves the product at its end, whose blank fields
    // make the line not controlled.
    {
      const auto here = db::CallerArea::byNumber();
      db::selectAlias(kProducts);
      db::seekExact(xb::Value::text(code.str.substr(0, 7)));
    }
    if (controlled() && VA_EL_LOD(kPsiFilter, "E", "M")) return true;
  }
  return false;
}

bool VA_EL_LOD(double FILTRO, std::string TIPO_FILT, std::string QUE_TABLAS2) {
  XB_ROUTINE("VA_EL_LOD");
  if (FILTRO == 0) return true;
  xb::PrivateScope scope;
  xb::Memvars& mv = xb::memvars();
  mv.makePrivate("FILTRO", xb::Value::number(FILTRO, 10, 0));
  mv.makePrivate("TIPO_FILT", xb::Value::text(TIPO_FILT));
  mv.makePrivate("QUE_TABLAS2", xb::Value::text(QUE_TABLAS2));
  const auto caller = db::CallerArea::byNumber();
  db::selectFree();
  const std::size_t needed = QUE_TABLAS2.size();
  std::size_t passed = 0;
  bool opened = false;
  for (const FilterTable& f : kFilters) {
    if (QUE_TABLAS2.find(f.letter) == std::string::npos) continue;
    const std::string key =
        xb::strNumber(FILTRO, 3, 0) + xb::strNumber(numberOf(db::field(kProducts, f.field)), f.width, 0);
    db::use(f.table);  // in the same area: the table before is closed
    opened = true;
    db::setIndex(f.table);
    db::seek(xb::Value::text(key));
    if (CHK_FILT()) ++passed;
  }
  if (opened) db::close();
  return passed == needed && (TIPO_FILT == "I" || TIPO_FILT == "E");
}

bool CHK_FILT() {
  XB_ROUTINE("CHK_FILT");
  const std::string m = host().TIPO_FILT.textOrEmpty();
  // FOUND() only on a record whose key is the one sought: a soft seek's landing never counts.
  const bool found = db::found();
  if (m == "I") return found;
  if (m == "E") return !found;
  return false;
}

std::string GET_MAT(double CUAL) {
  XB_ROUTINE("GET_MAT");
  const std::string words = xb::alltrim(db::field(kPlans, "FAM_ADVE").str.substr(0, 80));
  if (words.empty()) return {};
  const std::size_t blank = words.find(' ');
  // A single word has no second one, and no first one either: the callers take the empty
  // text as no prefix.
  if (blank == std::string::npos) return {};
  const std::size_t width = blank;
  if (CUAL == 1) return xb::upper(words.substr(0, width));
  return xb::upper(words.substr(blank + 1, width));
}

std::optional<std::string> planPage(const std::string& base, double codigo) {
  std::string b = xb::alltrim(base);
  const std::string low = xb::lower(b);
  if (low.rfind("https://", 0) != 0 && low.rfind("http://", 0) != 0) return std::nullopt;
  // Nothing but the address itself: no blank, quote or control byte that could split the
  // line or change what the opener does.
  for (unsigned char c : b)
    if (c <= ' ' || c == '"' || c >= 0x7f) return std::nullopt;
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b + kPlanPagePath + "?cod=" + xb::alltrim(xb::strNumber(codigo, 4, 0)) +
         "&s=&campo=name&orden=asc";
}

void MIRA_MEMO(xb::Value, xb::Value, xb::Value) {
  XB_ROUTINE("MIRA_MEMO");
  con::setKeyRoutine(kF12, "");
  {
    const SavedScreen screen;
    const bool qva =
        xb::textEquals(xb::upper(plat::env("QVA")), "SI", xb::rt().set.exact);
    if (qva) {
      if (std::optional<std::string> page =
              planPage(GET_INI(kIntranetSetting, "0", std::string()), db::field(kPlans, "CODIGO").num))
        RUN2("start " + *page);
    } else {
      con::clear(1, 0, 24, 79);
      con::setCursor(0);
      xb::ui::memoView(db::field(kPlans, "XCOMEN").str, 1, 0, 24, 78);
      con::setCursor(1);
    }
  }
  con::setKeyRoutine(kF12, "MIRA_MEMO");
}

}  // namespace tolvo
