// An entry field (@ row,col GET var PICTURE ... VALID ... WHEN ...): where it stands, the
// variable it edits, its picture, its conditions and the colours it took when created.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "xbase/core/value.h"
#include "xbase/expr/expr.h"
#include "xbase/term/colour.h"
#include "xbase/ui/edit_buffer.h"

namespace xb::ui {

// How a field reaches its variable: a memory variable by name, or any C++ storage through a
// getter/setter pair. NAME is what READVAR() reports (upper-cased).
struct GetVar {
  std::string name;
  std::function<Value()> get;
  std::function<void(const Value&)> set;
};
GetVar memvarRef(std::string_view name);  // a PUBLIC/PRIVATE variable (must exist when read)
GetVar valueRef(Value& v, std::string_view name);
GetVar textRef(std::string& s, std::string_view name);
GetVar numberRef(double& n, int width, int dec, std::string_view name);
GetVar intRef(int& n, int width, std::string_view name);
GetVar logicalRef(bool& b, std::string_view name);
GetVar dateRef(int32_t& julian, std::string_view name);

// A VALID or WHEN condition: a C++ callback, or an expression text compiled when the field
// is created and evaluated each time (it sees memory variables and READVAR()). Empty = true.
class Condition {
 public:
  Condition() = default;
  template <class F>
    requires std::is_invocable_r_v<bool, F&>
  Condition(F fn) : fn_(std::move(fn)) {}  // NOLINT: a lambda reads as a condition
  Condition(const char* text) : Condition(std::string_view(text)) {}  // NOLINT
  Condition(std::string_view text);                                   // NOLINT
  bool empty() const { return !fn_ && !expr_.valid(); }
  bool operator()() const;

 private:
  std::function<bool()> fn_;
  Expr expr_;
};

// How the field was left (the reader's exit state).
enum class GetExit { None, Up, Down, Top, Bottom, Enter, Write, Escape, When };

class Get {
 public:
  Get(int row, int col, GetVar var, std::string_view picture, Condition valid, Condition when,
      term::Attr unselected, term::Attr active);

  const std::string& name() const { return name_; }
  int row() const { return row_; }
  int col() const { return col_; }
  const std::string& picture() const { return picture_; }
  term::Attr unselectedAttr() const { return unsel_; }
  term::Attr activeAttr() const { return active_; }

  Value varGet() const { return var_.get(); }
  void varPut(const Value& v) { var_.set(v); }
  bool when() const { return when_.empty() || when_(); }
  bool hasValid() const { return !valid_.empty(); }
  bool valid() const { return valid_.empty() || valid_(); }

  // Cells the field takes on the screen (@S width, else the edit text's length).
  int width() const;
  // Draws the field: with the focus its edit text in the active colour, else the value as
  // the picture shows it in the unselected colour.
  void display() const;
  // Cursor on the edit position (with the focus).
  void placeCursor() const;

  // ---- state while READ works on it
  // Takes the focus: the edit starts from the variable. A field that has it already (a READ
  // started inside another one over the same list) keeps its edit. False in that case.
  bool setFocus();
  void killFocus();
  bool hasFocus() const { return focus_; }
  EditBuffer& buffer() { return buf_; }
  const Value& original() const { return original_; }
  // Writes the edit to the variable; the buffer stays as it is.
  void assign();
  // Takes the variable's value into the buffer again (after a routine changed it).
  void updateBuffer();
  // Starts the edit afresh from the variable (after a VALID).
  void reset();
  // Puts the value the field had when it got the focus back (Esc).
  void undo();
  GetExit exitState = GetExit::None;

 private:
  int row_, col_;
  GetVar var_;
  std::string name_;
  std::string picture_;
  Condition valid_, when_;
  term::Attr unsel_, active_;
  bool focus_ = false;
  EditBuffer buf_;
  Value original_;
};

using GetPtr = std::shared_ptr<Get>;
using GetList = std::vector<GetPtr>;
using GetListRef = std::shared_ptr<GetList>;

}  // namespace xb::ui
