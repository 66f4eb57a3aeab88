/*
 * Opens TABLE through an engine work area and writes a line-per-item text report in a fixed order:
 * file names, raw header bytes, fields, every record in physical order, then each order's
 * properties and the record numbers its walk visits (with decoded keys when asked), and last the
 * result of each SEEK probe line. The runtime settings are copied first and put back at the end;
 * defaultDir, autopen, deleted and softseek are changed in between. quote writes the single
 * escaped token used for every value, and readToken parses that same form back when the probes are
 * read.
 */
#include "tools/dbfdump/dump.h"

#include <charconv>
#include <cstdio>
#include <sstream>

#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/table/cdx/bag.h"
#include "xbase/table/cdx/key_encoding.h"
#include "xbase/table/field.h"
#include "xbase/table/path.h"
#include "xbase/table/workarea.h"

namespace xb::dbfdump {

namespace {

// Two upper-case hex digits of the low byte only: 10 gives "0A", and 0x1FF gives "FF".
std::string hex2(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}

// Shortest fixed-notation text that reads back as the same double, so 12.5 gives "12.5" and 100
// gives "100". Zero is caught first so that -0.0 also prints as "0".
std::string shortNumber(double v) {
  if (v == 0) return "0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

// Seventeen digits: YYYYMMDD from the julian day, then hours, minutes, seconds and milliseconds
// from the milliseconds since midnight. For example, 45296789 ms gives 12 34 56 789. probeValue's
// 'T' case parses this same layout.
std::string timestampText(const Value& v) {
  char b[32];
  Ymd d = ymdFromJulian(v.jd);
  int ms = v.ms;
  std::snprintf(b, sizeof b, "%04d%02d%02d%02d%02d%02d%03d", d.y, d.m, d.d, ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return b;
}

// A record value as text. Numbers are formatted with the field's own decimals and then trimmed. An
// empty date (jd 0) gives empty text, and types not listed also give empty text.
std::string fieldText(const FieldInfo& f, const Value& v) {
  switch (v.type) {
    case VType::Text: return v.str;
    case VType::Number: return std::string(alltrimView(strNumber(v.num, 60, f.dec)));
    case VType::Date: return v.jd ? dtos(v.jd) : std::string();
    case VType::Timestamp: return timestampText(v);
    case VType::Logical: return v.log ? "T" : "F";
    default: return {};
  }
}

// Same as fieldText, but a decoded key has no field behind it, so numbers go through shortNumber
// instead of the field's decimals.
std::string keyText(const Value& v) {
  switch (v.type) {
    case VType::Text: return v.str;
    case VType::Number: return shortNumber(v.num);
    case VType::Date: return v.jd ? dtos(v.jd) : std::string();
    case VType::Timestamp: return timestampText(v);
    case VType::Logical: return v.log ? "T" : "F";
    default: return {};
  }
}

// Reads one text token starting at I (after blanks); returns the unescaped bytes.
std::string readToken(const std::string& s, size_t& i) {
  while (i < s.size() && s[i] == ' ') ++i;
  std::string out;
  if (i >= s.size() || s[i] != '"') return out;
  ++i;
  while (i < s.size() && s[i] != '"') {
    // "\xHH" takes the next two hex digits as one byte, so "\x0A" gives byte 10. Any other escaped
    // character stands for itself, which turns "\\" and "\"" back into a backslash and a quote.
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[i + 1];
      if (c == 'x' && i + 3 < s.size()) {
        out += char(std::stoi(s.substr(i + 2, 2), nullptr, 16));
        i += 4;
        continue;
      }
      out += c;
      i += 2;
      continue;
    }
    out += s[i++];
  }
  ++i;
  return out;
}

// Builds the seek value from the probe's type letter. N is read with strtod and given width 20 and
// 0 decimals. T text shorter than 17 characters gives the empty timestamp. An unknown letter gives
// nil.
Value probeValue(char type, const std::string& text) {
  switch (type) {
    case 'C': return Value::text(text);
    case 'N': return Value::number(std::strtod(text.c_str(), nullptr), 20, 0);
    case 'D':
      // "00000000" is a date outside the calendar just after the empty date (an empty date
      // plus some days); eight blanks one just before it.
      if (text == "00000000") return Value::date(1);
      if (text == "        ") return Value::date(-1);
      return Value::date(text.empty() ? 0 : xb::stod(text));
    case 'L': return Value::logical(text == "T");
    case 'T': {
      if (text.size() < 17) return Value::timestamp(0, 0);
      int32_t jd = xb::stod(text.substr(0, 8));
      int ms = std::stoi(text.substr(8, 2)) * 3600000 + std::stoi(text.substr(10, 2)) * 60000 +
               std::stoi(text.substr(12, 2)) * 1000 + std::stoi(text.substr(14, 3));
      return Value::timestamp(jd, ms);
    }
    default: return Value::nil();
  }
}

// Runs of three or more consecutive record numbers collapse to "a-b", and shorter runs stay as
// single numbers: 1 2 3 5 6 prints as "1-3 5 6". Items are written 24 to a WALK line.
void walkLines(std::ostream& os, const std::vector<uint32_t>& recs) {
  std::vector<std::string> items;
  for (size_t i = 0; i < recs.size();) {
    size_t j = i;
    while (j + 1 < recs.size() && recs[j + 1] == recs[j] + 1) ++j;
    if (j - i >= 2) {
      items.push_back(std::to_string(recs[i]) + "-" + std::to_string(recs[j]));
      i = j + 1;
    } else {
      items.push_back(std::to_string(recs[i]));
      ++i;
    }
  }
  for (size_t i = 0; i < items.size(); i += 24) {
    os << "WALK";
    for (size_t k = i; k < items.size() && k < i + 24; ++k) os << ' ' << items[k];
    os << '\n';
  }
}

}  // namespace

// Bytes outside printable ASCII become \xHH (a tab becomes "\x09"), so every token stays on one
// line and readToken can restore the exact bytes.
std::string quote(std::string_view b) {
  std::string out = "\"";
  for (unsigned char c : b) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c < 0x20 || c > 0x7E) out += "\\x" + hex2(c);
    else out += char(c);
  }
  out += '"';
  return out;
}

std::string dump(const Options& o) {
  Settings saved = rt().set;
  rt().set.defaultDir = o.dir;
  // The production bag opens by itself only when no bags are named; bags that are named are
  // attached explicitly below.
  rt().set.autopen = o.bags.empty();
  WorkArea& wa = openArea(o.table, {}, true, true, true);
  if (!o.bags.empty()) wa.setIndex(o.bags);
  DbfTable& t = wa.table();
  std::ostringstream os;
  os << "FORMAT 1\n";
  os << "FILES " << path::fileName(t.path());
  if (t.memo()) os << ' ' << path::fileName(t.memo()->path());
  std::vector<std::string> bagFiles, bagNames;
  // Only consecutive orders with the same bag name are merged, so the bag list follows the order
  // numbering.
  for (int i = 1; i <= wa.ordCount(); ++i) {
    std::string bn = wa.ordBagName(i);
    if (bagNames.empty() || bagNames.back() != bn) bagNames.push_back(bn);
  }
  for (auto& b : bagNames) os << ' ' << b << ".cdx";
  os << '\n';
  os << "BAGS";
  for (auto& b : bagNames) os << ' ' << b;
  os << '\n';
  os << "TABLE " << o.table << '\n';
  const std::string& h = t.headerBytes();
  // The record count as stored in header bytes 4–7, little-endian. RECCOUNT below reports the
  // engine's lastRec() instead.
  uint32_t hdrCount = uint32_t(uint8_t(h[4])) | (uint32_t(uint8_t(h[5])) << 8) | (uint32_t(uint8_t(h[6])) << 16) |
                      (uint32_t(uint8_t(h[7])) << 24);
  os << "DBFHEADER version=" << hex2(uint8_t(h[0])) << " reccount=" << hdrCount << " hdrlen=" << t.headerLength()
     << " reclen=" << t.recordLength() << " byte28=" << hex2(uint8_t(h[28])) << " byte29=" << hex2(uint8_t(h[29]))
     << '\n';
  os << "FIELDS " << wa.fieldCount() << '\n';
  for (int i = 1; i <= wa.fieldCount(); ++i) {
    const FieldInfo& f = wa.fieldInfo(i);
    os << "FIELD " << f.name << ' ' << f.type << ' ' << f.len << ' ' << int(f.dec) << '\n';
  }
  uint32_t count = wa.lastRec();
  os << "RECCOUNT " << count << '\n';
  // The current order is kept here so it can be restored once the walks and probes have moved it.
  int order = wa.indexOrd();
  // With order 0 set, records are printed in physical order 1..count, and '*' marks a deleted
  // record.
  wa.setOrder(0);
  Value v;
  for (uint32_t r = 1; r <= count; ++r) {
    wa.goTo(r);
    os << "REC " << r << ' ' << (wa.deleted() ? '*' : '-');
    for (int i = 1; i <= wa.fieldCount(); ++i) {
      wa.get(i, v);
      os << ' ' << quote(fieldText(wa.fieldInfo(i), v));
    }
    os << '\n';
  }
  os << "ORDERS " << wa.ordCount() << '\n';
  for (int i = 1; i <= wa.ordCount(); ++i) {
    wa.setOrder(i);
    os << "TAG " << i << ' ' << wa.ordName(i) << ' ' << wa.ordBagName(i) << ".cdx\n";
    os << "KEY " << quote(wa.ordKey(i)) << '\n';
    os << "FOR " << quote(wa.ordFor(i)) << '\n';
    // Walk the order through the work area (no filter, deleted records visible).
    bool del = rt().set.deleted;
    // The walk must also visit deleted records, so the deleted setting is switched off and
    // restored right after the loop.
    rt().set.deleted = false;
    std::vector<uint32_t> recs;
    std::vector<std::string> keys;
    for (wa.goTop(); !wa.eof(); wa.skip(1)) {
      recs.push_back(wa.recno());
      // Keys are collected only with the keys option. They are kept raw here and decoded with the
      // order's key type after the walk.
      if (o.keys) keys.push_back(wa.currentKey(0));
    }
    rt().set.deleted = del;
    char kt = wa.orderKeyType(i);
    int klen = wa.orderKeyLength(i);
    os << "KEYTYPE " << kt << ' ' << klen << '\n';
    os << "DESCENDING " << (wa.orderDescending(i) ? 1 : 0) << '\n';
    os << "UNIQUE " << (wa.orderUnique(i) ? 1 : 0) << '\n';
    os << "KEYCOUNT " << wa.ordKeyCount(i) << '\n';
    walkLines(os, recs);
    os << "WALKEND " << recs.size() << '\n';
    // The k-th key pairs with the k-th walked record, since both vectors grew in the same loop.
    for (size_t k = 0; k < keys.size(); ++k)
      os << "K " << recs[k] << ' ' << quote(keyText(cdx::decodeKey(keys[k], kt))) << '\n';
    os << "ENDTAG\n";
  }
  // Seek probes.
  std::istringstream in(o.probes);
  std::string line;
  // Expected form: SEEK TAG TYPE "TEXT" options. For example, SEEK NAME C "AB" soft=1 seeks "AB"
  // in tag NAME with softseek on. Lines not starting with "SEEK " are ignored.
  while (std::getline(in, line)) {
    if (line.rfind("SEEK ", 0) != 0) continue;
    size_t colon = line.find(" : ");
    // Everything from " : " on is dropped, so a line copied from an earlier dump, result included,
    // reruns the same probe.
    std::string probe = colon == std::string::npos ? line : line.substr(0, colon);
    size_t i = 5;
    size_t sp = probe.find(' ', i);
    std::string tag = probe.substr(i, sp - i);
    char type = probe[sp + 1];
    i = sp + 2;
    std::string text = readToken(probe, i);
    bool soft = probe.find("soft=1", i) != std::string::npos;
    bool last = probe.find("last=1", i) != std::string::npos;
    bool del = probe.find("deleted=1", i) != std::string::npos;
    wa.setOrder(std::string_view(tag));
    // Softseek and deleted are set for each probe and reset to false afterwards, so no probe
    // inherits another's options.
    rt().set.softseek = soft;
    rt().set.deleted = del;
    wa.goTop();
    bool found = wa.seek(probeValue(type, text), soft, last);
    os << probe << " : found=" << (found ? 1 : 0) << " eof=" << (wa.eof() ? 1 : 0) << " recno=" << wa.recno();
    // A key is printed only when positioned on a record, decoded with the current order's key
    // type.
    if (!wa.eof()) os << " key=" << quote(keyText(cdx::decodeKey(wa.currentKey(0), wa.orderKeyType(0))));
    os << '\n';
    rt().set.deleted = false;
    rt().set.softseek = false;
  }
  os << "END\n";
  // Restores the order, then closes the area before putting the saved settings back.
  wa.setOrder(order);
  wa.close();
  rt().set = saved;
  return os.str();
}

}  // namespace xb::dbfdump
