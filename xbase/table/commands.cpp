#include "xbase/table/commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <optional>
#include <vector>

#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/expr.h"
#include "xbase/platform/platform.h"
#include "xbase/table/field.h"
#include "xbase/table/field_decode.h"
#include "xbase/table/output_file.h"
#include "xbase/table/path.h"
#include "xbase/table/workarea_state.h"

namespace xb {

namespace {

std::vector<FieldSpec> structureOf(WorkArea& w, bool withMemo) {
  std::vector<FieldSpec> out;
  for (int i = 1; i <= w.fieldCount(); ++i) {
    const FieldInfo& f = w.fieldInfo(i);
    if (!withMemo && isMemoField(f)) continue;
    out.push_back(FieldSpec{f.name, f.type, f.len, f.dec});
  }
  return out;
}

bool hasMemo(WorkArea& w) {
  for (int i = 1; i <= w.fieldCount(); ++i)
    if (isMemoField(w.fieldInfo(i))) return true;
  return false;
}

bool sameStructure(WorkArea& a, WorkArea& b) {
  if (a.fieldCount() != b.fieldCount()) return false;
  if (a.table().recordLength() != b.table().recordLength()) return false;
  for (int i = 1; i <= a.fieldCount(); ++i) {
    const FieldInfo& x = a.fieldInfo(i);
    const FieldInfo& y = b.fieldInfo(i);
    if (x.name != y.name || x.type != y.type || x.len != y.len || x.dec != y.dec) return false;
  }
  return true;
}

// Opens PATH in the lowest free work area (keeping the current one current) for the
// length of a command; closes it at the end.
class TempArea {
 public:
  TempArea(const std::string& p, bool shared, bool readonly) {
    WorkAreas& w = workAreas();
    saved_ = w.currentNumber();
    n_ = w.lowestFree();
    std::string alias = "__TMP" + std::to_string(n_);
    if (!w.at(n_).use(p, alias, shared, readonly)) {
      throw heldElsewhere(p);
    }
  }
  ~TempArea() {
    deferFailures([this] { workAreas().at(n_).close(); });
  }
  WorkArea& area() { return workAreas().at(n_); }
  int number() const { return n_; }
 private:
  int n_ = 0, saved_ = 0;
};

bool evalFor(const Expr& e, int areaNo) {
  if (!e.valid()) return true;
  CurrentAreaGuard g(areaNo);
  return e.evalLogical();
}

// Copies the current record of SRC into a new record of DST: raw bytes or value by value.
// A value that does not fit stops the copy and leaves the new record marked deleted, as the
// engine's record transfer does.
void transferRecord(WorkArea& src, WorkArea& dst, bool raw, const std::vector<std::pair<int, int>>& map) {
  dst.appendBlank();
  if (raw) {
    dst.putRecordBytes(src.recordBytes());
    return;
  }
  try {
    Value v;
    for (auto [s, d] : map) {
      src.get(s, v);
      dst.put(d, v);
    }
  } catch (...) {
    dst.deleteRecord();
    dst.commit();
    throw;
  }
  if (src.deleted()) dst.deleteRecord();
}

std::vector<std::pair<int, int>> fieldMap(WorkArea& src, WorkArea& dst) {
  std::vector<std::pair<int, int>> m;
  for (int i = 1; i <= src.fieldCount(); ++i) {
    int d = dst.fieldPos(src.fieldName(i));
    if (d) m.emplace_back(i, d);
  }
  return m;
}

}  // namespace

void copyStructure(WorkArea& src, std::string_view target) {
  DbfTable::create(path::resolve(target, ".dbf"), structureOf(src, true));
}

long copyTo(WorkArea& src, std::string_view target, std::string_view forCond) {
  std::string p = path::resolve(target, ".dbf");
  DbfTable::create(p, structureOf(src, true));
  Expr cond = forCond.empty() ? Expr() : Expr::compileFor(forCond, src.number());
  TempArea out(p, false, false);
  bool raw = !hasMemo(src);
  auto map = fieldMap(src, out.area());
  long n = 0;
  for (src.goTop(); !src.eof(); src.skip(1)) {
    if (!evalFor(cond, src.number())) continue;
    transferRecord(src, out.area(), raw, map);
    ++n;
  }
  out.area().commit();
  return n;
}

long appendFrom(WorkArea& dst, std::string_view source, std::string_view forCond,
                bool readAhead, const std::function<void(WorkArea& dst)>& each) {
  dst.table();
  TempArea in(path::resolve(source, ".dbf"), true, true);
  WorkArea& src = in.area();
  if (readAhead) src.table().setReadAhead(true);
  Expr cond = forCond.empty() ? Expr() : Expr::compileFor(forCond, src.number());
  bool raw = sameStructure(src, dst) && !hasMemo(src);
  auto map = fieldMap(src, dst);
  long n = 0;
  for (src.goTop(); !src.eof(); src.skip(1)) {
    if (!evalFor(cond, src.number())) continue;
    transferRecord(src, dst, raw, map);
    if (each) each(dst);
    ++n;
  }
  dst.commit();
  return n;
}

long total(WorkArea& src, std::string_view keyExpr, const std::vector<std::string>& fields,
           std::string_view target, std::string_view forCond) {
  std::string p = path::resolve(target, ".dbf");
  DbfTable::create(p, structureOf(src, false));
  Expr key = Expr::compileFor(keyExpr, src.number());
  Expr cond = forCond.empty() ? Expr() : Expr::compileFor(forCond, src.number());
  std::vector<int> sumFields;
  for (const auto& f : fields) {
    int pos = src.fieldPos(f);
    if (pos == 0) throw noVariable(upper(alltrimView(f)));
    sumFields.push_back(pos);
  }
  TempArea out(p, false, false);
  WorkArea& dst = out.area();
  bool raw = !hasMemo(src);
  auto map = fieldMap(src, dst);

  bool inGroup = false, haveFirst = false;
  Value groupKey, k;
  std::string firstBytes;
  std::vector<Value> firstValues;
  bool firstDeleted = false;
  std::vector<double> sums(sumFields.size());
  long written = 0;

  auto sameKey = [](const Value& a, const Value& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
      case VType::Text: return a.str == b.str;
      case VType::Number: return a.num == b.num;
      case VType::Date: return a.jd == b.jd;
      case VType::Timestamp: return a.jd == b.jd && a.ms == b.ms;
      case VType::Logical: return a.log == b.log;
      default: return true;
    }
  };
  auto flush = [&]() {
    if (!haveFirst) return;
    dst.appendBlank();
    if (raw) {
      dst.putRecordBytes(firstBytes.data());
    } else {
      for (size_t i = 0; i < map.size(); ++i) dst.put(map[i].second, firstValues[i]);
      if (firstDeleted) dst.deleteRecord();
    }
    ++written;
    for (size_t i = 0; i < sumFields.size(); ++i) {
      int d = dst.fieldPos(src.fieldName(sumFields[i]));
      if (d == 0) continue;
      const FieldInfo& f = dst.fieldInfo(d);
      dst.put(d, Value::number(sums[i], f.len, f.dec));
    }
  };

  for (src.goTop(); !src.eof(); src.skip(1)) {
    {
      CurrentAreaGuard g(src.number());
      key.eval(k);
    }
    if (!inGroup || !sameKey(k, groupKey)) {
      flush();
      inGroup = true;
      haveFirst = false;
      groupKey = k;
      std::fill(sums.begin(), sums.end(), 0.0);
    }
    if (!evalFor(cond, src.number())) continue;
    if (!haveFirst) {
      haveFirst = true;
      if (raw) {
        firstBytes.assign(src.recordBytes(), src.table().recordLength());
      } else {
        firstValues.clear();
        for (auto [s, d] : map) firstValues.push_back(src.get(s));
        firstDeleted = src.deleted();
      }
    }
    Value v;
    for (size_t i = 0; i < sumFields.size(); ++i) {
      src.get(sumFields[i], v);
      if (v.isNumber()) sums[i] += v.num;
    }
  }
  flush();
  dst.commit();
  return written;
}

namespace {

constexpr uint64_t kBlanks8 = 0x2020202020202020ull;
uint64_t load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// A field of a delimited copy, looked at once: the walk only copies bytes.
struct DelimitedField {
  const FieldInfo* f;
  int pos;
  uint32_t offset;
  uint16_t len;
  uint8_t dec;
  char type;
};

// The line of record REC written at O; returns its end. SRC reads a field the record's
// bytes cannot give (a date of another width); without it every field must be plain.
char* delimitedLine(const std::vector<DelimitedField>& columns, std::string_view eol, const char* rec,
                      char* o, Value& v, WorkArea* src) {
  char* const start = o;
  for (const DelimitedField& c : columns) {
    const char* raw = rec + c.offset;
    // A comma goes only after something was written on the line.
    switch (c.type) {
      case 'C': {
        size_t len = c.len;
        while (len >= 8 && load8(raw + len - 8) == kBlanks8) len -= 8;  // wide, mostly blank
        while (len > 0 && raw[len - 1] == ' ') --len;
        if (o != start) *o++ = ',';
        *o++ = '"';
        std::memcpy(o, raw, len);
        o += len;
        *o++ = '"';
        break;
      }
      case 'N':
      case 'F': {
        size_t b = 0, e = c.len;
        while (b + 8 <= e && load8(raw + b) == kBlanks8) b += 8;  // right-aligned: blanks first
        while (b < e && (raw[b] == ' ' || raw[b] == '\t')) ++b;
        while (e > b && raw[e - 1] == ' ') --e;
        if (o != start) *o++ = ',';
        if (b == e) {
          *o++ = '0';
          if (c.dec) {
            *o++ = '.';
            std::memset(o, '0', c.dec);
            o += c.dec;
          }
        } else {
          std::memcpy(o, raw + b, e - b);
          o += e - b;
        }
        break;
      }
      case 'D':
        if (o != start) *o++ = ',';
        if (!decodeTextField(*c.f, rec, v)) src->get(c.pos, v);
        if (v.jd != 0) {
          std::memcpy(o, raw, 8);
          o += 8;
        }
        break;
      case 'L':
        if (o != start) *o++ = ',';
        if (!decodeTextField(*c.f, rec, v)) src->get(c.pos, v);
        *o++ = v.log ? 'T' : 'F';
        break;
      default:
        break;  // memo and other types: left out with their comma
    }
  }
  std::memcpy(o, eol.data(), eol.size());
  return o + eol.size();
}

}  // namespace

long copyDelimited(WorkArea& src, std::string_view target, std::string_view forCond) {
  std::string p = path::resolve(target, ".txt");
  Expr cond = forCond.empty() ? Expr() : Expr::compileFor(forCond, src.number());
  const std::string eol = rt().set.eol;
  // The suite's text copies are in record-number order whatever order controls the area.
  int order = src.indexOrd();
  src.setOrder(0);
  // Only read: on a shared table the records come through the read-ahead window too.
  DbfTable& table = src.table();
  const bool ahead = table.readAhead();
  table.setReadAhead(true);
  struct Restore {
    WorkArea& w;
    int order;
    bool ahead;
    ~Restore() {
      deferFailures([this] {
        if (w.used()) w.table().setReadAhead(ahead);
        w.setOrder(order);
      });
    }
  } restore{src, order, ahead};

  std::vector<DelimitedField> columns;
  size_t maxLine = eol.size();
  bool plain = true;  // every field comes from the record's bytes alone
  for (int i = 1; i <= src.fieldCount(); ++i) {
    const FieldInfo& f = src.fieldInfo(i);
    columns.push_back({&f, i, f.offset, f.len, f.dec, f.type});
    // Comma and quotes, a date's 8 bytes whatever its width, an empty number's "0.00".
    maxLine += std::max<size_t>(f.len, 8) + f.dec + 4;
    if (f.type == 'D' && f.len != 8) plain = false;
  }
  const size_t recLen = table.recordLength();

  // The copy replaces the file whole: with the run's other outputs when a set is being
  // written, else on its own as soon as it is complete.
  std::optional<OutputSet> own;
  OutputSet* set = OutputSet::current();
  if (!set) set = &own.emplace();
  OutputFile& file = set->create(p, "COPY TO");
  auto writeOut = [&](const char* data, size_t size) { file.write(std::string_view(data, size)); };
  // Records are gathered in pieces of about a megabyte and each piece becomes text in one
  // go; the file gets the pieces in order. A year of sales never has to fit in memory:
  // a few pieces at most are in hand at once. While this thread reads the next pieces,
  // others turn the earlier ones into text (they only read the bytes handed to them).
  auto toText = [&columns, &eol, maxLine, recLen](std::vector<char> recs, WorkArea* fallback) {
    const size_t n = recs.size() / recLen;
    std::vector<char> out(n * maxLine);
    char* o = out.data();
    Value v;
    for (size_t i = 0; i < n; ++i) o = delimitedLine(columns, eol, recs.data() + i * recLen, o, v, fallback);
    out.resize(size_t(o - out.data()));
    return out;
  };
  constexpr size_t kPieceBytes = 1 << 20;
  constexpr size_t kInFlight = 3;  // pieces being turned into text at once
  const size_t perPiece = std::max<size_t>(1, kPieceBytes / std::max<size_t>(recLen, 1));
  std::deque<std::future<std::vector<char>>> inFlight;
  auto deliverOne = [&]() {
    std::vector<char> t = inFlight.front().get();
    inFlight.pop_front();
    writeOut(t.data(), t.size());
  };
  std::vector<char> piece;
  piece.reserve(perPiece * recLen);
  long n = 0;
  for (src.goTop(); !src.eof(); src.skip(1)) {
    if (!evalFor(cond, src.number())) continue;
    const char* rec = src.recordBytes();
    piece.insert(piece.end(), rec, rec + recLen);
    ++n;
    if (piece.size() >= perPiece * recLen) {
      if (plain) {
        if (inFlight.size() >= kInFlight) deliverOne();
        inFlight.push_back(std::async(std::launch::async, toText, std::move(piece), nullptr));
      } else {
        std::vector<char> t = toText(std::move(piece), &src);
        writeOut(t.data(), t.size());
      }
      piece = std::vector<char>();
      piece.reserve(perPiece * recLen);
    }
  }
  while (!inFlight.empty()) deliverOne();
  std::vector<char> t = toText(std::move(piece), &src);
  if (n > 0 && rt().set.eof) t.push_back('\x1A');
  writeOut(t.data(), t.size());
  if (own) own->putInPlace();  // no records: an empty file
  return n;
}

bool fileExists(std::string_view name) {
  std::string n(alltrimView(name));
  std::string full;
  try {
    full = path::resolve(n);
  } catch (const Error&) {
    return false;  // on a drive that this machine does not map
  }
  if (n.find_first_of("*?") == std::string::npos) return !path::findCaseBlind(full).empty();
  std::string dir(path::dirName(full));
  std::string pat(path::fileName(full));
  std::string realDir = dir.empty() ? std::string(".") : path::findCaseBlind(dir);
  if (realDir.empty()) return false;
  std::vector<std::string> names;
  if (files().list(realDir, names) != 0) return false;
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& e) { return ::fnmatch(pat.c_str(), e.c_str(), FNM_CASEFOLD) == 0; });
}

int fileError() { return workAreas().fileError; }

int eraseFile(std::string_view name) {
  std::string p;
  try {
    p = path::resolve(name);
  } catch (const Error& e) {
    return e.osCode;  // a drive that this machine does not map
  }
  return files().unlink(p);
}

int fileErase(std::string_view name) {
  const int e = eraseFile(name);
  // FERROR() speaks DOS: 5 is its access denied.
  workAreas().fileError = e == ENOENT ? 2 : (e == EACCES ? 5 : e);
  return e == 0 ? 0 : -1;
}

void copyFile(std::string_view src, std::string_view dst) {
  std::string s = path::resolve(src);
  std::string d = path::resolve(dst);
  sys::Files& fs = files();
  sys::FileHandle in(fs);
  if (const int err = fs.openRead(s, *in.out()))
    throw fileOpenError(std::string(alltrimView(src)), err == ENOENT ? 2 : err);
  // The copy is made beside the target and renamed onto it: a stop or a failed write leaves
  // the target as it was, never cut. A target that is a link or has a second name is not
  // written through.
  if (const int err = sys::checkReplaceable(fs, d)) throw fileCreateError(std::string(alltrimView(dst)), err);
  if (const int err = sys::replaceWith(fs, d, in.fd())) throw fileWriteError(std::string(alltrimView(dst)), err);
  in.close();  // read only: its close has nothing to lose
}

}  // namespace xb
