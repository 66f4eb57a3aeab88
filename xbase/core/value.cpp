/*
 * Holds the two out-of-line members of Value: an integer number sized by integerWidth, and the
 * VALTYPE letter chosen by the value's type.
 */
#include "xbase/core/value.h"

#include "xbase/core/numeric.h"

namespace xb {

Value Value::integer(long long n) {
  return number(static_cast<double>(n), integerWidth(static_cast<double>(n)), 0);
}

char Value::typeLetter() const {
  switch (type) {
    case VType::Nil: return 'U';
    case VType::Logical: return 'L';
    case VType::Number: return 'N';
    case VType::Text: return 'C';
    case VType::Date: return 'D';
    case VType::Timestamp: return 'T';
    case VType::Array: return 'A';
  }
  // Every enumerator returns above, so only a type byte outside the enum gets here; it answers as
  // Nil.
  return 'U';
}

}  // namespace xb
