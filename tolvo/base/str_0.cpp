#include "tolvo/base/str_0.h"

#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

std::string STR_0(xb::Value QUE, int LARGO) {
  XB_ROUTINE("STR_0");
  if (LARGO <= 0) return {};
  std::string text;
  if (QUE.isText()) {
    text = QUE.str;
  } else if (QUE.isNumber()) {
    text = xb::strNumber(QUE.num, LARGO, 0);
  } else {
    throw xb::argError(1102, "STR_0");
  }
  // A blank text keeps its blanks: the zeros go in front of them.
  if (!xb::alltrimView(text).empty()) text = xb::alltrim(text);
  std::string padded(static_cast<std::size_t>(LARGO), '0');
  padded += text;
  return padded.substr(padded.size() - static_cast<std::size_t>(LARGO));
}

}  // namespace tolvo
