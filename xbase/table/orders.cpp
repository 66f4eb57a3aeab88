// Orders of a work area: bags attached, the controlling order, SEEK, INDEX ON and the
// maintenance of every order's keys when records change.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "xbase/core/error.h"
#include "xbase/platform/platform.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/table/cdx/key_encoding.h"
#include "xbase/table/field.h"
#include "xbase/table/path.h"
#include "xbase/table/workarea.h"
#include "xbase/table/workarea_state.h"
#include "xbase/table/cdx/format.h"

namespace xb {

namespace {

// The key type of a value (the bag does not store it: the engine learns it by evaluating
// the key on a blank record).
bool seekTypeMatches(char keyType, const Value& v) {
  // Dates and timestamps seek each other's orders; any other mix finds nothing.
  return cdx::seekTypeMatches(v, keyType);
}

// Two spellings of one file ("./items.cdx", the full path, another letter case) are the
// same bag: compared by the file itself when both exist, by name otherwise.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (files().target(a, sa) == 0 && files().target(b, sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return upper(a) == upper(b);
}

// Whether BAG is the production bag of the table at TABLE (its name with .cdx, beside it).
bool isProductionBag(const std::string& bag, const std::string& table) {
  std::string base = std::string(path::dirName(table)) + path::baseName(table);
  if (upper(std::string(path::dirName(bag)) + path::baseName(bag)) == upper(base)) return true;
  std::string prod = path::findCaseBlind(base + ".cdx");
  return !prod.empty() && sameFile(bag, prod);
}

// While SET AUTOPEN is on the production bag stays open when the others close (SET INDEX
// TO, INDEX ON without ADDITIVE), as the engine keeps it: records appended then still get
// their keys in it.
bool keepsProductionBag(const cdx::Bag& bag, const DbfTable& t) {
  return rt().set.autopen && isProductionBag(bag.path(), t.path());
}

// Closes the bags of S but those KEEP(bag) holds, their orders staying in their places; no
// order controls afterwards.
template <class Keep>
void closeBagsBut(WorkArea::State& s, Keep keep) {
  std::vector<std::unique_ptr<cdx::Bag>> kept;
  std::vector<Order> keptOrders;
  for (auto& b : s.bags) {
    if (!keep(*b)) continue;
    for (auto& o : s.orders)
      if (o.bag == b.get()) keptOrders.push_back(o);
    kept.push_back(std::move(b));
  }
  s.bags = std::move(kept);
  s.orders = std::move(keptOrders);
  s.controlling = 0;
}

}  // namespace

KeyImage WorkArea::keyImage(const Order& o) {
  KeyImage img;
  CurrentAreaGuard g(number_);
  Value v;
  o.key.eval(v);
  img.key = cdx::encodeKey(v, o.keyType, o.keyLen);
  img.in = !o.forCond.valid() || o.forCond.evalLogical();
  return img;
}

void WorkArea::updateKeys() {
  if (!s_->keysTaken || s_->orders.empty()) return;
  std::vector<KeyImage> now(s_->orders.size());
  for (size_t i = 0; i < s_->orders.size(); ++i) now[i] = keyImage(s_->orders[i]);
  for (auto& bag : s_->bags) {
    bool any = false;
    for (size_t i = 0; i < s_->orders.size() && !any; ++i)
      any = s_->orders[i].bag == bag.get() &&
            (now[i].in != s_->oldKeys[i].in || now[i].key != s_->oldKeys[i].key);
    if (!any) continue;
    cdx::Bag::WriteLock lock(*bag);
    for (size_t i = 0; i < s_->orders.size(); ++i) {
      Order& o = s_->orders[i];
      if (o.bag != bag.get()) continue;
      const KeyImage& old = s_->oldKeys[i];
      if (now[i].in == old.in && now[i].key == old.key) continue;
      if (old.in) o.tag->erase(old.key, s_->recno);
      if (now[i].in) o.tag->insert(now[i].key, s_->recno);
    }
    lock.release();
  }
  s_->tagSynced = false;
}

std::string WorkArea::findBag(std::string_view name) const {
  std::string n(alltrimView(name));
  if (!path::hasExtension(n)) n += ".cdx";
  // A bare bag name is looked for beside the table first, then in the default directory.
  if (path::isBare(n)) {
    std::string beside = std::string(path::dirName(s_->t->path())) + n;
    std::string f = path::findCaseBlind(beside);
    if (!f.empty()) return f;
  }
  std::string r = path::resolve(n);
  if (path::exists(r)) return r;
  throw openError(1003, n, 2);
}

// The key type the engine learns by evaluating the key on a blank record (the bag does not
// store it), and the FOR's type, are found there.
Value WorkArea::blankValue(const Expr& e) {
  bool saveEof = s_->eof;
  s_->eof = true;
  try {
    CurrentAreaGuard g(number_);
    Value v = e.eval();
    s_->eof = saveEof;
    return v;
  } catch (...) {
    s_->eof = saveEof;
    throw;
  }
}

Order WorkArea::makeOrder(cdx::Bag* bag, cdx::Tag& tag) {
  const cdx::TagInfo& info = tag.info();
  Order o;
  o.bag = bag;
  o.tag = &tag;
  o.name = upper(info.name);
  // The key and FOR texts come from the file: they may read the record and nothing more
  // (Expr::compileStored). A text refused there, or one that cannot give a key on a blank
  // record of this table, is a damaged bag, reported as one naming the bag and the tag. So
  // is a key longer than the tag's keys (INDEX ON cuts only a key beyond the longest a bag
  // holds) and a FOR that is not a condition: the first evaluation finds them.
  try {
    o.key = Expr::compileStored(info.keyExpr, number_);
    if (!info.forExpr.empty()) o.forCond = Expr::compileStored(info.forExpr, number_);
    const Value blank = blankValue(o.key);
    o.keyType = cdx::keyTypeOf(blank);
    if (blank.isText() && blank.str.size() > info.keyLen && info.keyLen < cdx::fmt::kMaxKeyLen)
      throw corruption(bag->path(), info.name);
    if (o.forCond.valid() && !blankValue(o.forCond).isLogical()) throw corruption(bag->path(), info.name);
  } catch (const Error&) {
    throw corruption(bag->path(), info.name);
  }
  o.keyLen = info.keyLen;
  o.descending = info.descending;
  tag.setKeyType(o.keyType);
  return o;
}

void WorkArea::attachBag(const std::string& p, bool putFirst, bool control) {
  DbfTable& t = *s_->t;
  for (auto& b : s_->bags) {
    if (!sameFile(b->path(), p)) continue;
    // Already attached (the production bag opened with the table): nothing opens again, but
    // with no order in control its first tag takes control.
    if (control && s_->controlling == 0)
      for (size_t i = 0; i < s_->orders.size(); ++i)
        if (s_->orders[i].bag == b.get()) {
          s_->controlling = int(i) + 1;
          break;
        }
    return;
  }
  auto bag = cdx::Bag::open(p, t.shared(), t.readonly());
  cdx::Bag* bp = bag.get();
  bool production = isProductionBag(p, t.path());
  if (production) t.setProductionBag(true);
  std::vector<Order> added;
  for (size_t i = 0; i < bp->tagCount(); ++i) added.push_back(makeOrder(bp, bp->tag(i)));
  size_t at = putFirst ? 0 : s_->orders.size();
  int controllingName = s_->controlling;
  if (putFirst) {
    s_->bags.insert(s_->bags.begin(), std::move(bag));
    if (controllingName) controllingName += int(added.size());
  } else {
    s_->bags.push_back(std::move(bag));
  }
  s_->orders.insert(s_->orders.begin() + long(at), added.begin(), added.end());
  s_->controlling = controllingName;
  if (control && s_->controlling == 0 && !added.empty()) s_->controlling = int(at) + 1;
  s_->tagSynced = false;
}

void WorkArea::setIndex(const std::vector<std::string>& bags) {
  table();
  ordListClear();
  for (const auto& b : bags) ordListAdd(b);
}

void WorkArea::ordListAdd(std::string_view bag) {
  table();
  flushRecord();
  attachBag(findBag(bag), false);
  goTop();
}

void WorkArea::ordListClear() {
  if (!s_->t) return;
  flushRecord();
  const DbfTable& t = *s_->t;
  closeBagsBut(*s_, [&](const cdx::Bag& b) { return keepsProductionBag(b, t); });
  s_->tagSynced = false;
}

void WorkArea::closeBags() {
  if (!s_->t) return;
  flushRecord();
  closeBagsBut(*s_, [](const cdx::Bag&) { return false; });
  s_->tagSynced = false;
}

int WorkArea::orderIndex(int n) const {
  if (n == 0) return s_->controlling - 1;
  if (n < 0 || n > int(s_->orders.size())) return -1;
  return n - 1;
}

std::string WorkArea::setOrder(int n) {
  table();
  flushRecord();
  std::string prev = ordName(0);
  s_->controlling = (n >= 0 && n <= int(s_->orders.size())) ? n : 0;
  s_->tagSynced = false;
  return prev;
}

std::string WorkArea::setOrder(std::string_view tag) {
  table();
  return setOrder(ordNumber(tag));
}

int WorkArea::ordNumber(std::string_view tag) const {
  std::string n = upper(alltrimView(tag));
  for (size_t i = 0; i < s_->orders.size(); ++i)
    if (s_->orders[i].name == n) return int(i) + 1;
  return 0;
}

int WorkArea::indexOrd() const { return s_->t ? s_->controlling : 0; }
int WorkArea::ordCount() const { return int(s_->orders.size()); }

std::string WorkArea::ordName(int n) const {
  int i = orderIndex(n);
  return i < 0 ? std::string() : s_->orders[size_t(i)].name;
}

std::string WorkArea::ordKey(int n) const {
  int i = orderIndex(n);
  return i < 0 ? std::string() : s_->orders[size_t(i)].tag->info().keyExpr;
}

std::string WorkArea::ordFor(int n) const {
  int i = orderIndex(n);
  return i < 0 ? std::string() : s_->orders[size_t(i)].tag->info().forExpr;
}

std::string WorkArea::ordBagName(int n) const {
  int i = orderIndex(n);
  return i < 0 ? std::string() : path::baseName(s_->orders[size_t(i)].bag->path());
}

char WorkArea::orderKeyType(int n) const {
  int i = orderIndex(n);
  return i < 0 ? ' ' : s_->orders[size_t(i)].keyType;
}

int WorkArea::orderKeyLength(int n) const {
  int i = orderIndex(n);
  return i < 0 ? 0 : s_->orders[size_t(i)].keyLen;
}

bool WorkArea::orderDescending(int n) const {
  int i = orderIndex(n);
  return i >= 0 && s_->orders[size_t(i)].tag->info().descending;
}

bool WorkArea::orderUnique(int n) const {
  int i = orderIndex(n);
  return i >= 0 && s_->orders[size_t(i)].tag->info().unique;
}

uint64_t WorkArea::ordKeyCount(int n) {
  int i = orderIndex(n);
  if (i < 0) return s_->t ? s_->t->recCount() : 0;
  flushRecord();
  return s_->orders[size_t(i)].tag->keyCount();
}

std::string WorkArea::currentKey(int n) {
  int i = orderIndex(n);
  if (i < 0) return {};
  Order& o = s_->orders[size_t(i)];
  if (n == 0 && s_->tagSynced && !s_->eof && o.tag->valid() && o.tag->recno() == s_->recno)
    return std::string(o.tag->key());
  return keyImage(o).key;
}

bool WorkArea::seek(const Value& key, std::optional<bool> soft, bool last) {
  table();
  flushRecord();
  bool sf = soft.value_or(rt().set.softseek);
  if (s_->controlling == 0)
    throw notIndexed("DBSEEK", s_->t->path());
  Order& o = s_->orders[size_t(s_->controlling) - 1];
  s_->found = false;
  if (!seekTypeMatches(o.keyType, key)) {
    setPhantom(true, false);
    syncRelations();
    return false;
  }
  // A date sought in a timestamp order matches any moment of that day.
  cdx::SeekMode mode = cdx::seekModeFor(key, o.keyType);
  bool dayProbe = mode == cdx::SeekMode::Day;
  std::string k = cdx::encodeSeekKey(key, o.keyType, o.keyLen);
  auto matches = [&]() {
    if (!o.tag->valid()) return false;
    std::string_view got = o.tag->key();
    if (dayProbe) return cdx::decodeKey(got, 'T').jd == key.jd;
    return got.substr(0, k.size()) == k;
  };
  bool f = o.tag->seek(k, last, mode);
  if (!o.tag->valid() || !load(o.tag->recno())) {
    setPhantom(true, false);
    syncRelations();
    return false;
  }
  s_->tagSynced = true;
  if (!visible()) {
    // Hidden records are passed over away from the key: forward, or backward for SEEK LAST.
    if (!stepVisible(last ? -1 : +1)) {
      setPhantom(true, false);
      syncRelations();
      return false;
    }
    f = f && matches();
  }
  if (!f && !sf) setPhantom(true, false);
  s_->found = f;
  syncRelations();
  return f;
}

namespace {

// A blank record under the area while the key is evaluated on it: the end of file stands
// for it, as the engine evaluates a key on its phantom record.
class BlankRecord {
 public:
  explicit BlankRecord(WorkArea::State& s) : s_(s), eof_(s.eof) { s_.eof = true; }
  ~BlankRecord() { s_.eof = eof_; }
  BlankRecord(const BlankRecord&) = delete;
  BlankRecord& operator=(const BlankRecord&) = delete;

 private:
  WorkArea::State& s_;
  bool eof_;
};

// The area's cursor as it stood (record number, both ends, the current record's bytes), put
// back when the snapshot goes out of scope, also when a key cannot be made halfway through.
class CursorSnapshot {
 public:
  explicit CursorSnapshot(WorkArea::State& s)
      : s_(s), recno_(s.recno), eof_(s.eof), bof_(s.bof), buf_(s.cur, s.cur + s.rec.size()) {}
  ~CursorSnapshot() {
    s_.rec = std::move(buf_);
    s_.cur = s_.rec.data();
    s_.recno = recno_;
    s_.eof = eof_;
    s_.bof = bof_;
  }
  CursorSnapshot(const CursorSnapshot&) = delete;
  CursorSnapshot& operator=(const CursorSnapshot&) = delete;

 private:
  WorkArea::State& s_;
  uint32_t recno_;
  bool eof_, bof_;
  std::vector<char> buf_;
};

// Where INDEX ON writes: the bag file and the tag name.
struct IndexTarget {
  std::string bagPath;
  std::string tag;
  bool wholeBag = false;  // INDEX ON ... TO bag without TAG: the bag is made anew
};

IndexTarget indexTarget(const DbfTable& t, std::string_view tagName, std::string_view bagName) {
  IndexTarget x;
  const std::string tableBase = std::string(path::dirName(t.path())) + path::baseName(t.path());
  if (alltrimView(bagName).empty()) {
    std::string f = path::findCaseBlind(tableBase + ".cdx");
    x.bagPath = f.empty() ? tableBase + ".cdx" : f;
  } else {
    std::string n(alltrimView(bagName));
    if (!path::hasExtension(n)) n += ".cdx";
    // A bare name goes beside the table; a path ("\PLG\...", a drive) as any file name.
    n = path::isBare(n) ? std::string(path::dirName(t.path())) + n : path::resolve(n);
    std::string f = path::findCaseBlind(n);
    x.bagPath = f.empty() ? n : f;
    x.wholeBag = alltrimView(tagName).empty();
  }
  x.tag = upper(alltrimView(tagName));
  if (x.tag.empty()) x.tag = upper(path::baseName(x.bagPath));
  if (x.tag.size() > cdx::fmt::kDirKeyLen) x.tag.resize(cdx::fmt::kDirKeyLen);
  return x;
}

// The tag's header: key type and length as the key evaluates on a blank record.
cdx::TagInfo tagInfoFor(const IndexTarget& x, std::string_view keyText, std::string_view forCond,
                        const Value& blankKey, bool unique, bool descending) {
  cdx::TagInfo info;
  info.name = x.tag;
  info.keyExpr = std::string(alltrimView(keyText));
  info.forExpr = std::string(alltrimView(forCond));
  info.keyType = cdx::keyTypeOf(blankKey);
  info.unique = unique;
  info.descending = descending;
  switch (info.keyType) {
    case 'C':
      info.keyLen = uint16_t(std::min<size_t>(blankKey.str.size(), cdx::fmt::kMaxKeyLen));
      break;
    case 'L':
      info.keyLen = 1;
      break;
    default:
      info.keyLen = 8;
  }
  if (info.keyLen == 0 || !(blankKey.isText() || blankKey.isNumber() || blankKey.isDate() ||
                            blankKey.isLogical() || blankKey.type == VType::Timestamp))
    throw invalidKey(x.bagPath);
  return info;
}

// Without ADDITIVE the other bags close (the production bag stays when AUTOPEN is on).
void closeOtherBags(WorkArea::State& s, const DbfTable& t, const IndexTarget& x) {
  closeBagsBut(s, [&](const cdx::Bag& b) {
    return keepsProductionBag(b, t) || (!x.wholeBag && sameFile(b.path(), x.bagPath));
  });
}

// The bag the tag goes into: the attached one of that file, or the file opened or made
// (the production bag first in the list).
cdx::Bag* bagFor(WorkArea::State& s, DbfTable& t, const IndexTarget& x) {
  cdx::Bag* bag = nullptr;
  size_t bagPos = 0;
  for (size_t i = 0; i < s.bags.size(); ++i)
    if (sameFile(s.bags[i]->path(), x.bagPath)) {
      bag = s.bags[i].get();
      bagPos = i;
    }
  if (bag && x.wholeBag) {
    std::vector<Order> rest;
    for (auto& o : s.orders)
      if (o.bag != bag) rest.push_back(o);
    s.orders = std::move(rest);
    s.bags.erase(s.bags.begin() + long(bagPos));
    bag = nullptr;
  }
  bool production = isProductionBag(x.bagPath, t.path());
  if (!bag) {
    std::unique_ptr<cdx::Bag> b;
    if (!x.wholeBag && path::exists(x.bagPath))
      b = cdx::Bag::open(x.bagPath, t.shared(), t.readonly());
    else
      b = cdx::Bag::create(x.bagPath, t.shared());
    bag = b.get();
    if (production) {
      s.bags.insert(s.bags.begin(), std::move(b));
    } else {
      s.bags.push_back(std::move(b));
    }
  }
  if (production) t.setProductionBag(true);
  return bag;
}

// Keys over the whole table, in record order, straight into the bag's sorter; the area's
// cursor is left as it was.
void addKeys(WorkArea::State& s, int area, DbfTable& t, const Expr& key, const Expr& cond,
             const cdx::TagInfo& info, cdx::KeySorter& keys, uint32_t n) {
  CursorSnapshot snapshot(s);
  s.cur = s.rec.data();
  CurrentAreaGuard g(area);
  Value v;
  for (uint32_t r = 1; r <= n; ++r) {
    if (!t.read(r, s.rec.data())) break;
    s.recno = r;
    s.eof = false;
    if (cond.valid() && !cond.evalLogical()) continue;
    key.eval(v);
    keys.add(cdx::encodeKey(v, info.keyType, info.keyLen), r);
  }
}

}  // namespace

void WorkArea::indexOn(std::string_view keyText, std::string_view tagName, std::string_view bagName,
                       std::string_view forCond, bool unique, bool descending, bool additive) {
  DbfTable& t = table();
  flushRecord();
  const IndexTarget target = indexTarget(t, tagName, bagName);

  // The texts are stored in the bag and read back as stored texts on every open: a key the
  // bag could not be opened with again is refused now (Expr::compileStored).
  Expr key = Expr::compileStored(keyText, number_);
  Expr cond;
  if (!alltrimView(forCond).empty()) cond = Expr::compileStored(forCond, number_);
  Value blankKey;
  {
    BlankRecord blank(*s_);
    CurrentAreaGuard g(number_);
    blankKey = key.eval();
  }
  const cdx::TagInfo info = tagInfoFor(target, keyText, forCond, blankKey, unique, descending);

  if (!additive) closeOtherBags(*s_, t, target);
  cdx::Bag* bag = bagFor(*s_, t, target);
  // The records the keys come from (and the production flag) reach the table's file before
  // the bag takes its name: a program killed after the build never leaves a bag holding
  // records its table lacks.
  t.flush();

  cdx::KeySorter keys = bag->sorter(info);
  uint32_t n = t.recCount();
  keys.reserve(n);
  addKeys(*s_, number_, t, key, cond, info, keys, n);
  {
    cdx::Bag::WriteLock lock(*bag);
    bag->createTag(info, keys, n);
    lock.release();
  }
  // The bag's orders in the list again (a replaced tag moved to the bag's last place).
  std::vector<Order> rebuilt;
  size_t insertAt = s_->orders.size();
  for (size_t i = 0; i < s_->orders.size(); ++i)
    if (s_->orders[i].bag == bag) {
      insertAt = std::min(insertAt, i);
    }
  std::vector<Order> others;
  for (auto& o : s_->orders)
    if (o.bag != bag) others.push_back(o);
  if (insertAt > others.size()) insertAt = others.size();
  // Orders of bags that come before this one in the bag list stay before it.
  size_t before = 0;
  for (auto& b : s_->bags) {
    if (b.get() == bag) break;
    for (auto& o : others)
      if (o.bag == b.get()) ++before;
  }
  for (size_t i = 0; i < bag->tagCount(); ++i) rebuilt.push_back(makeOrder(bag, bag->tag(i)));
  others.insert(others.begin() + long(before), rebuilt.begin(), rebuilt.end());
  s_->orders = std::move(others);
  s_->controlling = ordNumber(target.tag);
  s_->tagSynced = false;
  goTop();
}

void WorkArea::rebuildOrders() {
  // Every tag of every attached bag built again from one pass over the table (after PACK),
  // keeping order numbers: each bag written anew as the engine's REINDEX writes it.
  DbfTable& t = *s_->t;
  uint32_t n = t.recCount();
  struct Slot {
    Order* order;
    size_t bag, tag;  // index in s_->bags, tag index in that bag
  };
  std::vector<Slot> slots;
  std::vector<std::vector<cdx::KeySorter>> keys(s_->bags.size());
  for (size_t b = 0; b < s_->bags.size(); ++b) {
    cdx::Bag& bag = *s_->bags[b];
    for (size_t i = 0; i < bag.tagCount(); ++i) keys[b].push_back(bag.sorter(bag.tag(i).info()));
    for (auto& o : s_->orders) {
      if (o.bag != &bag) continue;
      for (size_t i = 0; i < bag.tagCount(); ++i)
        if (&bag.tag(i) == o.tag) {
          slots.push_back({&o, b, i});
          keys[b][i].reserve(n);
        }
    }
  }
  s_->cur = s_->rec.data();
  if (!slots.empty()) {
    CurrentAreaGuard g(number_);
    for (uint32_t r = 1; r <= n; ++r) {
      if (!t.read(r, s_->rec.data())) break;
      s_->recno = r;
      s_->eof = false;
      for (const Slot& sl : slots) {
        KeyImage img = keyImage(*sl.order);
        if (img.in) keys[sl.bag][sl.tag].add(img.key, r);
      }
    }
  }
  for (size_t b = 0; b < s_->bags.size(); ++b) s_->bags[b]->reindex(keys[b], n);
  s_->tagSynced = false;
}

void WorkArea::ordDestroy(std::string_view tagName, std::string_view bagName) {
  DbfTable& t = table();
  flushRecord();
  std::string want = upper(alltrimView(tagName));
  std::string bagBase = upper(path::baseName(alltrimView(bagName)));
  int at = -1;
  for (size_t i = 0; i < s_->orders.size() && at < 0; ++i)
    if (s_->orders[i].name == want &&
        (bagBase.empty() || upper(path::baseName(s_->orders[i].bag->path())) == bagBase))
      at = int(i);
  if (at < 0) return;  // the engine says nothing about an unknown tag
  cdx::Bag* bag = s_->orders[size_t(at)].bag;
  bag->dropTag(want);
  s_->orders.erase(s_->orders.begin() + at);
  if (s_->controlling == at + 1) s_->controlling = 0;
  else if (s_->controlling > at + 1) --s_->controlling;
  s_->tagSynced = false;
  if (bag->tagCount() != 0) return;
  // A bag without tags is no bag: it is closed and its file deleted. Losing the last tag of
  // the production bag also ends the production-bag lock layout.
  std::string bp = bag->path();
  bool production = isProductionBag(bp, t.path());
  for (size_t i = 0; i < s_->bags.size(); ++i)
    if (s_->bags[i].get() == bag) {
      s_->bags.erase(s_->bags.begin() + long(i));
      break;
    }
  if (production) t.setProductionBag(false);
  if (const int err = files().unlink(bp); err != 0 && err != ENOENT) throw writeError(bp, err);
}

}  // namespace xb
