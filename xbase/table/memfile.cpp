#include "xbase/table/memfile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "xbase/core/error.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/platform.h"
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

// The bytes of a memory file as the parser asks for them: AT(pos, buf, n) fills N bytes at
// POS of a file of TOTAL bytes. Only one entry is held at a time, so a file that claims
// more than it holds (or a huge sparse one) is refused at its first bad entry, never read
// whole into memory.
using ReadAt = std::function<void(size_t pos, unsigned char* buf, size_t n)>;

std::string fileOf(std::string_view name) {
  std::string shown = memFileName(name);
  if (!path::hasExtension(shown)) shown += ".mem";
  return shown;
}

std::string cutName(std::string_view name) {
  std::string n = upper(alltrimView(name));
  if (n.size() > MaxName) n.resize(MaxName);
  return n;
}

}  // namespace

namespace {

std::vector<MemEntry> parseEntries(size_t total, const ReadAt& at, const std::string& file) {
  std::vector<MemEntry> out;
  size_t pos = 0;
  unsigned char h[HeaderSize];
  std::string value;
  while (true) {
    // The closing byte ends the file; anything shorter than a header is a cut entry.
    if (total - pos == 1) {
      unsigned char last = 0;
      at(pos, &last, 1);
      if (last == EndOfFile) return out;
    }
    if (total - pos < HeaderSize) damaged(file, pos);
    at(pos, h, HeaderSize);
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
    const size_t left = total - pos - HeaderSize;
    size_t size = 0;
    switch (type) {
      case 'C': size = lo | (hi << 8); break;
      case 'N': case 'D': case 'T': size = DoubleSize; break;
      case 'L': size = 1; break;
      default: damaged(file, pos);
    }
    if (size == 0 || size > left) damaged(file, pos);
    value.resize(size);  // at most 64 KB, and within the file
    at(pos + HeaderSize, reinterpret_cast<unsigned char*>(value.data()), size);
    const auto* v = reinterpret_cast<const unsigned char*>(value.data());
    Value val;
    switch (type) {
      case 'C': {
        // The stored length counts the closing NUL.
        if (v[size - 1] != 0) damaged(file, pos);
        val = Value::text(std::string(reinterpret_cast<const char*>(v), size - 1));
        break;
      }
      case 'N': {
        if (lo == 0 || hi >= lo) damaged(file, pos);
        const double d = getDouble(v);
        if (!std::isfinite(d)) damaged(file, pos);
        val = Value::number(d, static_cast<int>(lo), static_cast<int>(hi));
        break;
      }
      case 'D':
      case 'T': {
        if (lo != 1 || hi != 0) damaged(file, pos);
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
        if (lo != 1 || hi != 0 || v[0] > 1) damaged(file, pos);
        val = Value::logical(v[0] == 1);
        break;
      default:
        damaged(file, pos);
    }
    out.emplace_back(std::move(name), std::move(val));
    pos += HeaderSize + size;
  }
}

// The entries of the memory file NAME (SHOWN receives the name errors give).
std::vector<MemEntry> readMemFile(std::string_view name, std::string& shown) {
  shown = fileOf(name);
  const std::string p = path::resolve(shown);
  sys::Files& fs = files();
  sys::FileHandle in(fs);
  // A FIFO or a device under the name is refused at once, never waited on.
  if (const int err = fs.openRead(p, *in.out())) throw memFileOpenError(shown, err == ENOENT ? 2 : err);
  int64_t total = 0;
  if (const int err = fs.size(in.fd(), total)) throw memFileOpenError(shown, err);
  auto at = [&](size_t pos, unsigned char* buf, size_t n) {
    size_t got = 0;
    if (const int err = fs.readAt(in.fd(), int64_t(pos), buf, n, got)) throw memFileOpenError(shown, err);
    if (got != n) damaged(shown, pos);  // cut while it was read
  };
  std::vector<MemEntry> entries = parseEntries(size_t(total), at, shown);
  in.close();  // read only: nothing for its close to lose
  return entries;
}

}  // namespace

std::vector<MemEntry> parseMemFile(std::string_view bytes, const std::string& file) {
  return parseEntries(bytes.size(), [&](size_t pos, unsigned char* buf, size_t n) {
    std::memcpy(buf, bytes.data() + pos, n);
  }, file);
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
  const std::string shown = fileOf(name);
  const std::string p = path::resolve(shown);
  // Other programs read the file at any time: it is written beside and renamed into place,
  // never through a link planted under its name.
  if (const int err = sys::replaceWithBytes(files(), p, formatMemFile(entries)))
    throw memFileCreateError(shown, err);
}

void restoreMemvars(std::string_view name, bool additive) {
  std::string shown;
  std::vector<MemEntry> entries = readMemFile(name, shown);
  Memvars& m = memvars();
  if (!additive) m.releaseAll();
  for (auto& [n, v] : entries) m.assign(n, std::move(v));
}

std::vector<std::string> restoreMemvarsNamed(std::string_view name, const std::vector<std::string>& names) {
  std::string shown;
  std::vector<MemEntry> entries = readMemFile(name, shown);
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
