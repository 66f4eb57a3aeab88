#include "xbase/table/memfile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "xbase/core/error.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/path.h"

namespace xb {
namespace {

// ---- the format
constexpr size_t HeaderSize = 32;
constexpr size_t NameField = 11;     // name, NUL-padded
constexpr size_t MaxName = 10;       // longer names are cut
constexpr size_t TypeAt = 11;        // type letter | TypeFlag
constexpr size_t LenLowAt = 16;      // text: length low byte (with the NUL); number: width
constexpr size_t LenHighAt = 17;     // text: length high byte; number: decimals
constexpr unsigned char TypeFlag = 0x80;  // FoxPro files leave it out
constexpr size_t MaxText = 65534;    // longer text is cut
constexpr size_t DoubleSize = 8;     // numbers, dates, date-times: IEEE double, little end
constexpr char EndOfFile = 0x1A;
constexpr int32_t MaxJulian = 5373484;  // 31/12/9999
constexpr double MsPerDay = 86400000.0;

double getDouble(const unsigned char* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void putDouble(std::string& out, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

bool nameChar(unsigned char c, bool first) {
  return (c >= 'A' && c <= 'Z') || c == '_' || (!first && c >= '0' && c <= '9');
}

[[noreturn]] void damaged(const std::string& file, size_t offset) {
  throw memFileCorruption(file, "RESTORE (byte " + std::to_string(offset) + ")");
}

std::string memFileName(std::string_view name) { return std::string(alltrimView(name)); }

std::string readWhole(std::string_view name, std::string& shown) {
  shown = memFileName(name);
  if (!path::hasExtension(shown)) shown += ".mem";
  std::string p = path::resolve(shown);
  std::ifstream in(p, std::ios::binary);
  if (!in) throw memFileOpenError(shown, errno == ENOENT ? 2 : errno);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string cutName(std::string_view name) {
  std::string n = upper(alltrimView(name));
  if (n.size() > MaxName) n.resize(MaxName);
  return n;
}

}  // namespace

std::vector<MemEntry> parseMemFile(std::string_view bytes, const std::string& file) {
  std::vector<MemEntry> out;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t pos = 0;
  while (true) {
    // The closing byte ends the file; anything shorter than a header is a cut entry.
    if (bytes.size() - pos == 1 && b[pos] == EndOfFile) return out;
    if (bytes.size() - pos < HeaderSize) damaged(file, pos);
    const unsigned char* h = b + pos;
    std::string name;
    size_t i = 0;
    for (; i < NameField && h[i] != 0; ++i) {
      if (!nameChar(h[i], i == 0)) damaged(file, pos);
      name += static_cast<char>(h[i]);
    }
    if (name.empty() || name.size() > MaxName) damaged(file, pos);
    for (; i < NameField; ++i)
      if (h[i] != 0) damaged(file, pos);
    const char type = static_cast<char>(h[TypeAt] & ~TypeFlag);
    const unsigned lo = h[LenLowAt], hi = h[LenHighAt];
    const unsigned char* v = h + HeaderSize;
    const size_t left = bytes.size() - pos - HeaderSize;
    size_t size = 0;
    Value val;
    switch (type) {
      case 'C': {
        size = lo | (hi << 8);
        // The stored length counts the closing NUL.
        if (size == 0 || size > left || v[size - 1] != 0) damaged(file, pos);
        val = Value::text(std::string(reinterpret_cast<const char*>(v), size - 1));
        break;
      }
      case 'N': {
        size = DoubleSize;
        if (size > left || lo == 0 || hi >= lo) damaged(file, pos);
        const double d = getDouble(v);
        if (!std::isfinite(d)) damaged(file, pos);
        val = Value::number(d, static_cast<int>(lo), static_cast<int>(hi));
        break;
      }
      case 'D':
      case 'T': {
        size = DoubleSize;
        if (size > left || lo != 1 || hi != 0) damaged(file, pos);
        const double d = getDouble(v);
        if (!std::isfinite(d) || d < 0 || d >= MaxJulian + 1) damaged(file, pos);
        const auto jd = static_cast<int32_t>(std::floor(d));
        if (type == 'D') {
          if (d != jd) damaged(file, pos);
          val = Value::date(jd);
        } else {
          val = Value::timestamp(jd, static_cast<int32_t>(std::llround((d - jd) * MsPerDay)));
        }
        break;
      }
      case 'L':
        size = 1;
        if (size > left || lo != 1 || hi != 0 || v[0] > 1) damaged(file, pos);
        val = Value::logical(v[0] == 1);
        break;
      default:
        damaged(file, pos);
    }
    out.emplace_back(std::move(name), std::move(val));
    pos += HeaderSize + size;
  }
}

std::string formatMemFile(const std::vector<MemEntry>& entries) {
  std::string out;
  for (const auto& [rawName, v] : entries) {
    std::string h(HeaderSize, '\0');
    const std::string name = cutName(rawName);
    std::memcpy(h.data(), name.data(), name.size());
    std::string value;
    char type = 0;
    switch (v.type) {
      case VType::Text: {
        type = 'C';
        value = v.str.substr(0, MaxText);
        value += '\0';
        h[LenLowAt] = static_cast<char>(value.size() & 0xFF);
        h[LenHighAt] = static_cast<char>(value.size() >> 8);
        break;
      }
      case VType::Number:
        type = 'N';
        h[LenLowAt] = static_cast<char>(v.width);
        h[LenHighAt] = static_cast<char>(v.dec);
        putDouble(value, v.num);
        break;
      case VType::Date:
        type = 'D';
        h[LenLowAt] = 1;
        putDouble(value, v.jd);
        break;
      case VType::Timestamp:
        type = 'T';
        h[LenLowAt] = 1;
        putDouble(value, v.jd + v.ms / MsPerDay);
        break;
      case VType::Logical:
        type = 'L';
        h[LenLowAt] = 1;
        value = v.log ? "\x01" : std::string(1, '\0');
        break;
      default:
        continue;  // arrays and NIL are not kept
    }
    h[TypeAt] = static_cast<char>(static_cast<unsigned char>(type) | TypeFlag);
    out += h;
    out += value;
  }
  out += EndOfFile;
  return out;
}

void saveMemvars(std::string_view name) {
  std::vector<MemEntry> entries;
  for (auto& [n, v] : memvars().visible()) entries.emplace_back(n, *v);
  // The engine writes them in descending order of their names.
  std::sort(entries.begin(), entries.end(), [](const MemEntry& a, const MemEntry& b) { return a.first > b.first; });
  std::string shown = memFileName(name);
  if (!path::hasExtension(shown)) shown += ".mem";
  const std::string p = path::resolve(shown);
  const std::string bytes = formatMemFile(entries);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out) throw memFileCreateError(shown, errno ? errno : 5);
}

void restoreMemvars(std::string_view name, bool additive) {
  std::string shown;
  const std::string bytes = readWhole(name, shown);
  std::vector<MemEntry> entries = parseMemFile(bytes, shown);
  Memvars& m = memvars();
  if (!additive) m.releaseAll();
  for (auto& [n, v] : entries) m.assign(n, std::move(v));
}

std::vector<std::string> restoreMemvarsNamed(std::string_view name, const std::vector<std::string>& names) {
  std::string shown;
  const std::string bytes = readWhole(name, shown);
  std::vector<MemEntry> entries = parseMemFile(bytes, shown);
  std::vector<std::string> wanted;
  for (const auto& n : names) wanted.push_back(cutName(n));
  std::vector<std::string> done;
  Memvars& m = memvars();
  for (auto& [n, v] : entries) {
    if (std::find(wanted.begin(), wanted.end(), n) == wanted.end()) continue;
    m.assign(n, std::move(v));
    if (std::find(done.begin(), done.end(), n) == done.end()) done.push_back(n);
  }
  return done;
}

}  // namespace xb
