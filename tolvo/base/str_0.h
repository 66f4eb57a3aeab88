// Zero-padded codes: point-of-sale, insurer, branch and concept numbers in keys and files.
#pragma once
#include <string>
#include <string_view>

#include "xbase/core/value.h"

namespace tolvo {

// QUE (number or text) as exactly LARGO characters, zeros on the left. A number is first
// written with STR in LARGO places (asterisks when it does not fit); a text is trimmed
// unless it is all blanks; a longer text keeps its right end.
std::string STR_0(xb::Value QUE, int LARGO);
inline std::string STR_0(double QUE, int LARGO) { return STR_0(xb::Value::number(QUE, 10, 0), LARGO); }
inline std::string STR_0(std::string_view QUE, int LARGO) { return STR_0(xb::Value::text(QUE), LARGO); }

}  // namespace tolvo
