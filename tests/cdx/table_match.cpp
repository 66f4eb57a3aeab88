/*
 * Checks a bag's tags against keys recomputed from their table. checkAgainstTable opens the table
 * read-only in a new work area and, for each tag, takes the key type from the blank record. It
 * builds the wanted (key, record) list by scanning every record, walks the tag for the stored
 * list, and reports the set differences of the two sorted lists. setKeyTypes does only the
 * key-type step. Both turn autopen off before opening and close the area when done.
 */
#include "tests/cdx/table_match.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "xbase/expr/expr.h"
#include "xbase/table/cdx/key_encoding.h"
#include "xbase/table/workarea.h"

namespace cdxtest {
namespace {

using Entry = std::pair<std::string, uint32_t>;  // (key, record)

// The tag's entries as stored.
std::vector<Entry> stored(xb::cdx::Tag& tag) {
  std::vector<Entry> out;
  // goTop returns false on an empty tag, giving an empty list; skip(+1) returning false ends the
  // walk after the last entry.
  for (bool on = tag.goTop(); on; on = tag.skip(+1)) out.emplace_back(std::string(tag.key()), tag.recno());
  return out;
}

// The entries the tag should hold, from every record of the table open in area AREA.
std::vector<Entry> expected(xb::WorkArea& wa, const xb::cdx::TagInfo& info, const xb::Expr& key,
                            char keyType) {
  xb::Expr cond;
  // Without a FOR expression cond stays invalid, and the valid() test below keeps every record.
  if (!info.forExpr.empty()) cond = xb::Expr::compileFor(info.forExpr, wa.number());
  std::vector<Entry> out;
  std::map<std::string, uint32_t> firstOfKey;
  const uint32_t n = wa.lastRec();
  for (uint32_t r = 1; r <= n; ++r) {
    wa.goTo(r);
    if (cond.valid() && !cond.evalLogical()) continue;
    std::string k = xb::cdx::encodeKey(key.eval(), keyType, info.keyLen);
    // Records are visited in ascending order, so a unique tag keeps the lowest record of each key:
    // if records 3 and 7 both give key "A", only ("A", 3) is wanted.
    if (info.unique && !firstOfKey.emplace(k, r).second) continue;
    out.emplace_back(std::move(k), r);
  }
  return out;
}

// The key type as the engine learns it: the key evaluated on the table's blank record.
char blankKeyType(xb::WorkArea& wa, const xb::Expr& key) {
  // One past the last record is the blank record; on an empty table lastRec() is 0, so this goes
  // to record 1.
  wa.goTo(wa.lastRec() + 1);
  return xb::cdx::keyTypeOf(key.eval());
}

}  // namespace

void setKeyTypes(xb::cdx::Bag& bag, const std::string& tablePath) {
  xb::rt().set.autopen = false;
  xb::WorkArea& wa = xb::openArea(tablePath, {}, /*shared=*/true, /*newArea=*/true, /*readonly=*/true);
  for (size_t i = 0; i < bag.tagCount(); ++i)
    bag.tag(i).setKeyType(blankKeyType(wa, xb::Expr::compileFor(bag.tag(i).info().keyExpr, wa.number())));
  wa.close();
}

std::string checkAgainstTable(xb::cdx::Bag& bag, const std::string& tablePath) {
  xb::rt().set.autopen = false;
  xb::WorkArea& wa = xb::openArea(tablePath, {}, /*shared=*/true, /*newArea=*/true, /*readonly=*/true);
  std::string problems;
  for (size_t i = 0; i < bag.tagCount(); ++i) {
    xb::cdx::Tag& tag = bag.tag(i);
    const xb::Expr key = xb::Expr::compileFor(tag.info().keyExpr, wa.number());
    const char keyType = blankKeyType(wa, key);
    tag.setKeyType(keyType);
    std::vector<Entry> want = expected(wa, tag.info(), key, keyType);
    std::vector<Entry> have = stored(tag);
    // set_difference needs both ranges sorted by (key, record).
    std::sort(want.begin(), want.end());
    std::sort(have.begin(), have.end());
    std::vector<Entry> missing, extra;
    std::set_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(missing));
    std::set_difference(have.begin(), have.end(), want.begin(), want.end(), std::back_inserter(extra));
    if (missing.empty() && extra.empty()) continue;
    // Matching tags add nothing; each failing tag is appended, separated by "; ".
    if (!problems.empty()) problems += "; ";
    problems += tag.info().name + ": " + std::to_string(missing.size()) + " keys missing, " +
                std::to_string(extra.size()) + " keys not in the table";
  }
  wa.close();
  return problems;
}

}  // namespace cdxtest
