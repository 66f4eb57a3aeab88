/*
 * Converts between a record's raw field bytes and Value objects, chosen by each field's stored
 * type letter. readField first lets decodeTextField take the text forms, then decodes binary ones:
 * little-endian integers, scaled integers, doubles, day/time pairs, Q fields whose real length may
 * sit in their last byte, and memo fields whose block number is resolved through MemoFile.
 * writeField checks the Value's type for the field and throws a data type error on a mismatch. On
 * overflow it fills the field ('*' or zero bytes) before throwing a width error, so the record
 * buffer is already changed. Memo writes pass the old block to MemoFile::write and store the block
 * number it returns.
 */
#include "xbase/table/field.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/table/field_decode.h"

namespace xb {

namespace {

// Bytes are taken from the last to the first, so byte 0 ends lowest (little-endian). Below 8
// bytes, a set top bit is sign-extended: len 2 with bytes FF FF gives 0xFFFF, bit 15 is set, and
// the result is -1.
int64_t readIntLE(const char* p, int len) {
  uint64_t v = 0;
  for (int i = len - 1; i >= 0; --i) v = (v << 8) | uint8_t(p[i]);
  if (len < 8 && (v >> (len * 8 - 1)) & 1) v |= ~uint64_t(0) << (len * 8);  // sign-extend
  return int64_t(v);
}
// Stores the low LEN bytes of v's two's-complement form, lowest first; any higher bytes are
// dropped.
void writeIntLE(char* p, int len, int64_t v) {
  for (int i = 0; i < len; ++i) p[i] = char((uint64_t(v) >> (8 * i)) & 0xFF);
}
double readDouble(const char* p) {
  double d;
  std::memcpy(&d, p, 8);
  return d;
}

// F fields also accept an exponent (kept out of line: its buffer would weigh on every call).
[[gnu::noinline]] double floatFieldNumber(const char* p, int len, int dec) {
  // Without an exponent the shared field_text parser is used; with one, strtod reads a
  // NUL-terminated copy.
  if (std::memchr(p, 'e', len) == nullptr && std::memchr(p, 'E', len) == nullptr)
    return field_text::fieldNumber(p, len, dec);
  char buf[256];
  std::memcpy(buf, p, len);
  buf[len] = 0;
  return std::strtod(buf, nullptr);
}

void setNumber(Value& out, double v, int width, int dec) {
  out.type = VType::Number;
  out.num = v;
  out.width = uint8_t(width);
  out.dec = uint8_t(dec);
}

// The hidden _NullFlags field is stored with type '0'; the first such field is used, and nullptr
// means the table has none.
const char* nullFlagsOf(const DbfTable& t, const char* rec) {
  for (const auto& f : t.fields())
    if (f.type == '0') return rec + f.offset;
  return nullptr;
}

[[noreturn]] void typeError(const FieldInfo& f) {
  throw dataTypeError(f.name);
}
[[noreturn]] void widthError(const FieldInfo& f) {
  throw dataWidthError(f.name);
}

// Display width by byte length: len 4 gives 11, the width of -2147483648.
int intWidth(const FieldInfo& f) {
  switch (f.len) {
    case 1: return 4;
    case 2: return 6;
    case 3: return 8;
    case 4: return 11;
    default: return 20;
  }
}

}  // namespace

// A B field of 10 bytes holds a memo block number, while a B field of 8 bytes holds a double.
bool isMemoField(const FieldInfo& f) {
  return f.type == 'M' || f.type == 'G' || f.type == 'P' || (f.type == 'B' && f.len == 10);
}

// Four bytes hold a binary block number; other lengths hold ASCII digits with non-digits skipped,
// so "        12" gives 12.
uint32_t memoBlock(const FieldInfo& f, const char* rec) {
  const char* p = rec + f.offset;
  if (f.len == 4) return uint32_t(readIntLE(p, 4));
  uint32_t v = 0;
  for (int i = 0; i < f.len; ++i) {
    char c = p[i];
    if (c >= '0' && c <= '9') v = v * 10 + uint32_t(c - '0');
  }
  return v;
}

// The text form is right-aligned in spaces: len 10 and block 12 give eight spaces, then "12".
// Block 0 leaves the field all spaces.
void setMemoBlock(const FieldInfo& f, char* rec, uint32_t block) {
  char* p = rec + f.offset;
  if (f.len == 4) {
    writeIntLE(p, 4, block);
    return;
  }
  std::memset(p, ' ', f.len);
  if (block == 0) return;
  std::string s = std::to_string(block);
  std::memcpy(p + f.len - s.size(), s.data(), s.size());
}

Value emptyFieldValue(const FieldInfo& f) {
  switch (f.type) {
    case 'C': return Value::text(std::string(f.len, ' '));
    case 'N': case 'F': return Value::number(0, f.len, f.dec);
    case 'I': case '+': return Value::number(0, intWidth(f), f.dec);
    // With decimals the width gives up dec+1 places: dec 2 gives 17.
    case 'B': case 'Y': return Value::number(0, 20 - (f.dec ? f.dec + 1 : 0), f.dec);
    case 'D': return Value::date(0);
    case 'L': return Value::logical(false);
    case 'T': case '@': case '=': return Value::timestamp(0, 0);
    case '^': return Value::number(0, 20, 0);
    default: return Value::text(std::string());
  }
}

void readField(const FieldInfo& f, const char* rec, const DbfTable& t, MemoFile* memo, Value& out) {
  if (decodeTextField(f, rec, out)) return;
  const char* p = rec + f.offset;
  switch (f.type) {
    case 'F':
      setNumber(out, floatFieldNumber(p, f.len, f.dec), f.len, f.dec);
      return;
    case 'D':  // the binary forms (the text form is decoded above)
      out.type = VType::Date;
      out.jd = int32_t(readIntLE(p, f.len));
      return;
    case 'I':
    case '+': {
      int64_t n = readIntLE(p, f.len);
      // The stored integer is scaled by the decimals: 12345 with dec 2 reads as 123.45.
      if (f.dec) out = Value::number(double(n) / std::pow(10.0, f.dec), intWidth(f), f.dec);
      else out = Value::number(double(n), intWidth(f), 0);
      return;
    }
    case 'Y':
      // The 8-byte integer counts ten-thousandths: 15000 reads as 1.5.
      out = Value::number(double(readIntLE(p, 8)) / 10000.0, 20, 4);
      return;
    case 'B':
      if (f.len == 8) {
        out = Value::number(readDouble(p), 20 - (f.dec ? f.dec + 1 : 0), f.dec);
        return;
      }
      break;
    case 'T':
      // A 4-byte T holds only the second part (v.ms on write), and its first part is 0.
      if (f.len == 4) {
        out = Value::timestamp(0, int32_t(readIntLE(p, 4)));
        return;
      }
      [[fallthrough]];
    case '@':
    case '=':
      out = Value::timestamp(int32_t(readIntLE(p, 4)), int32_t(readIntLE(p + 4, 4)));
      return;
    case '^':
      out = Value::number(double(readIntLE(p, 8)), 20, 0);
      return;
    case 'Q': {
      size_t len = f.len;
      const char* nf = nullFlagsOf(t, rec);
      // When Q's length-marker bit is set, its last byte gives the length, capped at the width;
      // otherwise the whole width is read.
      if (nf && f.varBit >= 0 && (uint8_t(nf[f.varBit / 8]) >> (f.varBit % 8)) & 1)
        len = std::min<size_t>(uint8_t(p[f.len - 1]), f.len);
      out.type = VType::Text;
      out.str.assign(p, len);
      return;
    }
    default:
      break;
  }
  if (isMemoField(f)) {
    uint32_t block = memoBlock(f, rec);
    out.type = VType::Text;
    // Block 0, or no memo file, yields an empty string.
    out.str = (block && memo) ? memo->read(block) : std::string();
    return;
  }
  out = Value::text(std::string(p, f.len));
}

void writeField(const FieldInfo& f, char* rec, const DbfTable& t, MemoFile* memo, const Value& v) {
  char* p = rec + f.offset;
  switch (f.type) {
    case 'C': {
      if (!v.isText()) typeError(f);
      size_t n = std::min<size_t>(v.str.size(), f.len);
      std::memcpy(p, v.str.data(), n);
      std::memset(p + n, ' ', f.len - n);
      return;
    }
    case 'N':
    case 'F': {
      if (!v.isNumber()) typeError(f);
      if (f.len == 0) return;
      // writeStrNumber returns false when the number does not fit the width.
      if (!writeStrNumber(p, v.num, f.len, f.dec)) {
        std::memset(p, '*', f.len);
        widthError(f);
      }
      return;
    }
    case 'D': {
      if (v.type != VType::Date && v.type != VType::Timestamp) typeError(f);
      if (f.len != 8) {
        writeIntLE(p, f.len, v.jd);
        return;
      }
      // Julian day 0 is the empty date, stored as eight spaces.
      if (v.jd == 0) {
        std::memset(p, ' ', 8);
        return;
      }
      Ymd d = ymdFromJulian(v.jd);
      std::string s = (d.y == 0 && d.m == 0) ? std::string("00000000") : dtos(v.jd);
      std::memcpy(p, s.data(), 8);
      return;
    }
    case 'L':
      if (!v.isLogical()) typeError(f);
      *p = v.log ? 'T' : 'F';
      return;
    case 'I':
    case '+':
    case 'Y': {
      if (!v.isNumber()) typeError(f);
      int dec = f.type == 'Y' ? 4 : f.dec;
      // The value is rounded to dec places, then scaled: 1.2345 in a Y field becomes 12345. The
      // limit is 2^(len*8-1), so len 2 takes 32767 but rejects 32768.
      double scaled = roundNumber(v.num, dec) * std::pow(10.0, dec);
      scaled = std::round(scaled);
      int len = f.type == 'Y' ? 8 : f.len;
      double lim = len >= 8 ? 9.2e18 : std::ldexp(1.0, len * 8 - 1);
      if (scaled >= lim || scaled < -lim) {
        std::memset(p, 0, len);
        widthError(f);
      }
      writeIntLE(p, len, int64_t(scaled));
      return;
    }
    case 'B':
      if (f.len == 8) {
        if (!v.isNumber()) typeError(f);
        std::memcpy(p, &v.num, 8);
        return;
      }
      break;
    case 'T':
      if (f.len == 4) {
        if (v.type != VType::Timestamp) typeError(f);
        writeIntLE(p, 4, v.ms);
        return;
      }
      [[fallthrough]];
    case '@':
    case '=':
      if (v.type != VType::Timestamp && v.type != VType::Date) typeError(f);
      writeIntLE(p, 4, v.jd);
      writeIntLE(p + 4, 4, v.type == VType::Timestamp ? v.ms : 0);
      return;
    case '^':
      typeError(f);
    case 'Q': {
      if (!v.isText()) typeError(f);
      size_t n = std::min<size_t>(v.str.size(), f.len);
      // The field is zero-padded. A shorter value puts its length in the last byte and sets the
      // marker bit, so "abc" in 10 bytes gives p[9]=3. A full-width value clears the bit.
      std::memset(p, 0, f.len);
      std::memcpy(p, v.str.data(), n);
      for (const auto& nfld : t.fields()) {
        if (nfld.type != '0' || f.varBit < 0) continue;
        char& bits = rec[nfld.offset + f.varBit / 8];
        if (n < f.len) {
          p[f.len - 1] = char(n);
          bits = char(bits | (1 << (f.varBit % 8)));
        } else {
          bits = char(bits & ~(1 << (f.varBit % 8)));
        }
      }
      return;
    }
    default:
      break;
  }
  if (isMemoField(f)) {
    if (!v.isText()) typeError(f);
    // Without a memo file, a write error names the table and field.
    if (!memo) throw writeError(t.path(), 0, f.name);
    // The old block number goes to MemoFile::write, and the block it returns replaces it in the
    // record.
    setMemoBlock(f, rec, memo->write(memoBlock(f, rec), v.str));
    return;
  }
  typeError(f);
}

}  // namespace xb
