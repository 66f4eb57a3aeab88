#include "tolvo/base/acceso.h"
#include "tolvo/base/bind/tables.h"
#include "xbase/platform/callstack.h"

#include <cmath>

#include "xbase/core/numeric.h"
#include "xbase/core/text.h"

namespace tolvo {

namespace {
// The record checksum is the sum of the character codes of the record's contents scaled by
// kCrcMultiplier / kCrcDivisor and truncated. The suite's other programs store CRC_31 with
// this same ratio, so it must never change.
constexpr double kCrcDivisor = 7;
constexpr double kCrcMultiplier = 31;
constexpr std::string_view kCrcFieldMark = "CRC_31";
}  // namespace

long long crc31(std::span<const CrcField> fields) {
  long long sum = 0;
  for (const CrcField& f : fields) {
    if (xb::upper(f.name).find(kCrcFieldMark) != std::string::npos) continue;
    std::string part;
    if ((f.type == 'N' || f.type == 'F') && f.value.isNumber()) {
      part = xb::alltrim(xb::strNumber(f.value.num, f.len, f.dec));
    } else if (f.type == 'C' && f.value.isText()) {
      part = xb::alltrim(f.value.str);
    } else {
      continue;  // dates, logicals and memos carry no weight
    }
    for (char c : part) sum += static_cast<unsigned char>(c);
  }
  return static_cast<long long>(std::trunc(static_cast<double>(sum) / kCrcDivisor * kCrcMultiplier));
}

long long GET_CRC_31() {
  XB_ROUTINE("GET_CRC_31");
  std::vector<CrcField> rec;
  const std::vector<db::FieldInfo> info = db::fields();
  rec.reserve(info.size());
  for (std::size_t i = 0; i < info.size(); ++i)
    rec.push_back({info[i].name, info[i].type, info[i].len, info[i].dec, db::fieldAt(static_cast<int>(i))});
  return crc31(rec);
}

}  // namespace tolvo
