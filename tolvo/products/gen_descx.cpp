#include <string>

#include "tolvo/base/bind/tables.h"
#include "tolvo/products/products.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
// DESCRIPX keeps the name in its first 44 characters and the presentation in its last 24.
constexpr std::size_t kName = 44, kPresentation = 24, kWidth = 69;
}  // namespace

std::string GEN_DESCX(std::optional<std::string> CUAL) {
  XB_ROUTINE("GEN_DESCX");
  const std::string alias = CUAL && !xb::alltrim(*CUAL).empty() ? xb::alltrim(*CUAL) : "producto";
  const xb::Value d = db::field(alias, "DESCRIPX");
  const std::string desc = d.isText() ? d.str : std::string();
  const std::string name = xb::alltrim(desc.substr(0, kName));
  const std::string pres =
      xb::alltrim(desc.size() > kPresentation ? desc.substr(desc.size() - kPresentation) : desc);
  std::string out = name + " " + pres;
  out.resize(kWidth, ' ');
  return out;
}

}  // namespace tolvo
