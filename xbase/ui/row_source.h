// What the browses (DBEDIT, BROWSE) need from the rows they show: a record pointer that moves
// over the visible records. The work-area adapter (workarea_source.h) serves tables; tests may
// serve anything.
#pragma once

namespace xb::ui {

class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual void goTop() = 0;
  virtual void goBottom() = 0;
  // One visible record forward (DIR > 0) or backward; false, with the pointer where it was,
  // when there is none.
  virtual bool skip(int dir) = 0;
  virtual long recno() = 0;
  virtual void goTo(long rec) = 0;
  virtual bool eof() = 0;     // on the phantom record after the last one
  virtual void goEof() = 0;   // to the phantom record (BROWSE's append row)
  virtual bool empty() = 0;   // no visible record at all
  // After someone else moved the pointer: from the end of file back to the last record; from
  // a hidden record (filter, deleted) forward to the next visible one, else the last one.
  virtual void settle() = 0;
};

}  // namespace xb::ui
