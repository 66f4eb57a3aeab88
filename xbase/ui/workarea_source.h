// The rows of a work area for the browses: its visible records in the controlling order.
#pragma once
#include "xbase/table/workarea.h"
#include "xbase/ui/browse_view.h"
#include "xbase/ui/row_source.h"

namespace xb::ui {

class WorkAreaSource : public RowSource {
 public:
  WorkAreaSource();                      // the current work area
  explicit WorkAreaSource(WorkArea& a) : a_(a) {}
  WorkArea& area() { return a_; }

  void goTop() override { a_.goTop(); }
  void goBottom() override { a_.goBottom(); }
  bool skip(int dir) override;
  long recno() override { return static_cast<long>(a_.recno()); }
  void goTo(long rec) override { a_.goTo(static_cast<uint32_t>(rec)); }
  bool eof() override { return a_.eof(); }
  void goEof() override { a_.goTo(a_.lastRec() + 1); }
  bool empty() override;
  void settle() override;

 private:
  bool visible();
  WorkArea& a_;
};

// One column per field of the area, headed by the field name (BROWSE).
std::vector<BrowseColumn> fieldColumns(WorkArea& a);

}  // namespace xb::ui
