// The edit buffer of an entry field: the text being typed under a picture, the cursor in it,
// and the editing keys, with no screen and no variable behind it. A Get owns one while it
// has the focus; BROWSE's cell editor uses one too.
#pragma once
#include <string>
#include <string_view>

#include "xbase/core/runtime.h"
#include "xbase/core/transform.h"
#include "xbase/core/value.h"

namespace xb::ui {

class EditBuffer {
 public:
  EditBuffer() = default;
  // Starts editing V under PICTURE: the buffer shows V as the field shows it while active
  // (no @Z blanking), the cursor on the first editable position.
  EditBuffer(const Value& v, std::string_view picture, const Settings& set);

  const std::string& text() const { return buf_; }
  int pos() const { return pos_; }              // 0-based position in text()
  bool changed() const { return changed_; }     // a key altered the text (even to the same)
  bool typedOut() const { return typeOut_; }    // a character was typed into the last position
  char type() const { return type_; }           // C N D L
  const Picture& picture() const { return pic_; }

  // Typing. Returns false when the character is refused by the picture (nothing changes).
  bool type(char c, bool insert);
  // Cursor keys: they also end the "first key clears" state of @K and numeric fields.
  void home();
  void end();
  void left();
  void right();
  void wordLeft();
  void wordRight();
  // Deleting: BS (left then delete), Del, Ctrl+Y (blank from the cursor to the end).
  void backspace();
  void del();
  void delEnd();
  // The editing keys by code (Home, End, Left, Right, Ctrl+Left, Ctrl+Right, BS, Del,
  // Ctrl+Y); false for any other key.
  bool editKey(int key);
  // "." or "," in a numeric field: the number is laid out again and the cursor goes to the
  // first decimal place (to the last position when there are no decimals).
  void toDecimalPoint();

  // The value the text stands for, typed as ORIGINAL (text keeps its literals; a text
  // picture shorter than the value keeps the value's tail).
  Value value(const Value& original) const;
  // A date field whose text is not a date (an all-blank date is the empty date, valid).
  bool badDate() const;

  // The visible part for a display width WIDTH (@S): first shown position and the cursor's
  // column inside the window.
  int scrollOffset(int width) const;

  // Replaces text and cursor (after the variable was changed behind the field's back).
  void reload(const Value& v);

 private:
  bool editable(int i) const;
  int firstEditable() const;
  int lastEditable() const;
  int nextEditable(int i) const;  // -1 when none
  int prevEditable(int i) const;  // -1 when none
  int sectionEnd(int i) const;    // last editable position of the run holding i
  bool accept(char& c, int at) const;
  void clearAll();

  Settings set_;
  Picture pic_;
  std::string mask_;  // one template character per buffer position
  std::string buf_;
  char type_ = 'C';
  int pos_ = 0;
  bool changed_ = false;
  bool clearPending_ = false;
  bool typeOut_ = false;
  bool digitsOnly_ = false;  // @9 on a text
  int numDec_ = 0;
};

}  // namespace xb::ui
