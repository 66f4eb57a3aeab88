// A small table held in memory for the browse tests: records with the fields the vectors'
// tables have, an optional filter, and the record pointer semantics of a work area.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "xbase/core/value.h"
#include "xbase/ui/row_source.h"

namespace uitest {

struct MemRecord {
  std::vector<xb::Value> fields;
};

// Records are numbered 1..n as in a work area; any position outside that range counts as EOF, and
// a set filter hides records from every movement.
class MemRows : public xb::ui::RowSource {
 public:
  std::vector<std::string> names;
  std::vector<xb::Value> blanks;  // the phantom record's values
  std::vector<MemRecord> recs;
  std::function<bool(const MemRecord&)> filter;
  // The current record number; n + 1 is where EOF movements leave it.
  long cur = 1;

  int field(const std::string& n) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == n) return static_cast<int>(i);
    return -1;
  }
  xb::Value get(const std::string& n) const {
    int f = field(n);
    // At EOF the phantom record's blank values are returned instead of a record's fields.
    return eofNow() ? blanks[f] : recs[cur - 1].fields[f];
  }
  bool visible(long r) const { return r >= 1 && r <= n() && (!filter || filter(recs[r - 1])); }
  long n() const { return static_cast<long>(recs.size()); }
  bool eofNow() const { return cur < 1 || cur > n(); }

  void goTop() override {
    for (cur = 1; cur <= n() && !visible(cur); ++cur) {}
  }
  void goBottom() override {
    for (cur = n(); cur >= 1 && !visible(cur); --cur) {}
    // When no record is visible, the pointer is parked at EOF, n + 1.
    if (cur < 1) cur = n() + 1;
  }
  bool skip(int dir) override {
    long r = cur;
    if (dir > 0) {
      for (++r; r <= n() && !visible(r); ++r) {}
      if (r > n()) return false;
    } else {
      // A backward skip from EOF starts at n + 1, so its first candidate is the last record; a
      // failed skip leaves cur where it was.
      if (r > n()) r = n() + 1;
      for (--r; r >= 1 && !visible(r); --r) {}
      if (r < 1) return false;
    }
    cur = r;
    return true;
  }
  long recno() override { return cur; }
  // A record number outside 1..n goes to EOF, as 0 or 99 would in a table of 5.
  void goTo(long r) override { cur = (r < 1 || r > n()) ? n() + 1 : r; }
  bool eof() override { return eofNow(); }
  void goEof() override { cur = n() + 1; }
  bool empty() override {
    for (long r = 1; r <= n(); ++r)
      if (visible(r)) return false;
    return true;
  }
  // From EOF this moves to the last visible record; on a hidden record it moves forward to the
  // next visible one, or else to the last visible one.
  void settle() override {
    if (eofNow()) {
      goBottom();
    } else if (!visible(cur)) {
      if (!skip(1)) goBottom();
    }
  }
};

}  // namespace uitest
