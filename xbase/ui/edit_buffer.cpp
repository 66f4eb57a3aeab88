/*
 * Edits one value as fixed-length text buf_ laid over a mask_. Place characters in the mask take
 * typed characters, and any other mask character is a literal that stays put. The constructor
 * builds the mask from the picture template or from the value's type and width, fills the buffer
 * through reload(), and puts the cursor on the first place. type() checks each key against the
 * mask through accept() and moves between places. The movement and delete keys cancel the pending
 * clear-on-type. value() turns the text back into a Value of the original type.
 */
#include "xbase/ui/edit_buffer.h"

#include <algorithm>
#include <cctype>

#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"
#include "xbase/term/keys.h"

namespace xb::ui {

namespace {

// Template characters that stand for a typed character; anything else is a literal that
// the cursor jumps over and that stays in the text.
bool isPlace(char m) {
  switch (m) {
    case '9': case '#': case 'A': case 'N': case 'X': case '!': case 'L': case 'Y':
      return true;
    default:
      return false;
  }
}

// Only ASCII digits count.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalpha(u) != 0 || u >= 0x80;  // CP850 letters count as letters
}

// "@9" asks for digits only in a text field; the shared picture parser ignores that letter.
bool hasDigitsFunction(std::string_view picture) {
  // Scans the function letters up to the first space. Width digits after S are skipped, so "@S9"
  // is not digits-only while "@9S" is.
  if (picture.empty() || picture[0] != '@') return false;
  for (size_t i = 1; i < picture.size() && picture[i] != ' '; ++i) {
    if (picture[i] == 'S' || picture[i] == 's') {  // skip the @S width digits
      while (i + 1 < picture.size() && isDigit(picture[i + 1])) ++i;
      continue;
    }
    if (picture[i] == '9') return true;
  }
  return false;
}

}  // namespace

EditBuffer::EditBuffer(const Value& v, std::string_view picture, const Settings& set)
    : set_(set), pic_(parsePicture(picture)) {
  digitsOnly_ = hasDigitsFunction(picture);
  switch (v.type) {
    case VType::Number: type_ = 'N'; break;
    case VType::Date: type_ = 'D'; break;
    case VType::Logical: type_ = 'L'; break;
    default: type_ = 'C'; break;
  }
  switch (type_) {
    case 'C':
      // Without a template, one place is made per character of the current text: '9' when
      // digits-only, '!' for upper case, else 'X'. Example: "abc" under @! gives "!!!".
      if (!pic_.templ.empty()) mask_ = pic_.templ;
      else mask_.assign(v.str.size(), digitsOnly_ ? '9' : (pic_.upper ? '!' : 'X'));
      break;
    case 'N':
      if (!pic_.templ.empty()) {
        mask_ = pic_.templ;
      } else {
        // Width 8 with 2 decimals gives "99999.99". When the width leaves no room for a point and
        // decimals, the mask is all nines.
        int w = v.width > 0 ? v.width : static_cast<int>(strDefault(v).size());
        int d = v.dec;
        if (d > 0 && w > d + 1) mask_ = std::string(w - d - 1, '9') + "." + std::string(d, '9');
        else mask_.assign(w, '9');
      }
      break;
    case 'D':
      // Letters of the date format become '9' places, and its separators stay as literals.
      for (char c : dateMask(set_)) mask_ += (isLetter(c) ? '9' : c);
      break;
    default:
      mask_ = "L";
      break;
  }
  // Counts the places after the point: "999.99" gives 2.
  if (type_ == 'N') {
    size_t point = mask_.find('.');
    numDec_ = 0;
    if (point != std::string::npos)
      for (size_t i = point + 1; i < mask_.size(); ++i) numDec_ += isPlace(mask_[i]) ? 1 : 0;
  }
  // The mask must exist first, since reload sizes the buffer by it.
  reload(v);
  pos_ = firstEditable();
  clearPending_ = type_ == 'N' || pic_.clearOnType;
}

// Text is copied position by position, so v.str[i] lands under mask_[i] unless that cell is a
// literal. A value of the wrong type loads as blanks, 0, an empty date or F.
void EditBuffer::reload(const Value& v) {
  buf_.assign(mask_.size(), ' ');
  switch (type_) {
    case 'C':
      for (size_t i = 0; i < mask_.size(); ++i) {
        if (!isPlace(mask_[i])) { buf_[i] = mask_[i]; continue; }
        char c = v.isText() && i < v.str.size() ? v.str[i] : ' ';
        if (mask_[i] == '!' || pic_.upper) c = upperChar(c);
        buf_[i] = c;
      }
      break;
    case 'N': {
      Picture p;
      p.templ = mask_;
      std::string t = transform(v.isNumber() ? v : Value::number(0, 10, 0), p, set_);
      t.resize(mask_.size(), ' ');
      buf_ = t;
      break;
    }
    case 'D': {
      std::string t = dtoc(v.isDate() ? v.jd : 0, set_);
      t.resize(mask_.size(), ' ');
      buf_ = t;
      break;
    }
    default:
      buf_ = (v.isLogical() && v.log) ? "T" : "F";
      break;
  }
  changed_ = false;
  typeOut_ = false;
  // Keeps the cursor inside the buffer after a reload.
  if (pos_ >= static_cast<int>(buf_.size())) pos_ = std::max(0, lastEditable());
}

bool EditBuffer::editable(int i) const {
  return i >= 0 && i < static_cast<int>(mask_.size()) && isPlace(mask_[i]);
}
// Returns 0 even when the mask has no place at all.
int EditBuffer::firstEditable() const { return std::max(0, nextEditable(-1)); }
int EditBuffer::lastEditable() const {
  int p = prevEditable(static_cast<int>(mask_.size()));
  return p < 0 ? 0 : p;
}
int EditBuffer::nextEditable(int i) const {
  for (int j = i + 1; j < static_cast<int>(mask_.size()); ++j)
    if (editable(j)) return j;
  return -1;
}
int EditBuffer::prevEditable(int i) const {
  for (int j = i - 1; j >= 0; --j)
    if (editable(j)) return j;
  return -1;
}
// Returns the end of the run of adjacent places. Insert and delete shift only within that run, so
// literals never move. In "99/99", position 0 ends at 1.
int EditBuffer::sectionEnd(int i) const {
  int e = i;
  while (editable(e + 1)) ++e;
  return e;
}

// May rewrite c, upper-casing it or turning Y/N into T/F. A logical field ignores the mask. '9'
// allows a sign only in numbers.
bool EditBuffer::accept(char& c, int at) const {
  if (type_ == 'L') {
    char u = upperChar(c);
    if (u == 'Y' || u == 'T') { c = 'T'; return true; }
    if (u == 'N' || u == 'F') { c = 'F'; return true; }
    return false;
  }
  if (!editable(at)) return false;
  switch (mask_[at]) {
    case '9':
      if (!(isDigit(c) || (type_ == 'N' && (c == '-' || c == '+')))) return false;
      break;
    case '#':
      if (!(isDigit(c) || c == ' ' || c == '-' || c == '+')) return false;
      break;
    case 'A':
      if (!isLetter(c)) return false;
      break;
    case 'N':
      if (!(isLetter(c) || isDigit(c))) return false;
      break;
    case '!':
      c = upperChar(c);
      break;
    case 'L': {
      char u = upperChar(c);
      if (u == 'Y' || u == 'T') c = 'T';
      else if (u == 'N' || u == 'F') c = 'F';
      else return false;
      break;
    }
    case 'Y': {
      char u = upperChar(c);
      if (u != 'Y' && u != 'N') return false;
      c = u;
      break;
    }
    default:
      break;  // X: anything
  }
  if (type_ == 'C' && pic_.upper) c = upperChar(c);
  return true;
}

void EditBuffer::clearAll() {
  for (size_t i = 0; i < buf_.size(); ++i)
    if (editable(static_cast<int>(i))) buf_[i] = ' ';
}

// The probe is checked at the first place before clearing, so a rejected first key leaves the old
// value intact. Insert shifts the rest of the section right and drops its last character.
bool EditBuffer::type(char c, bool insert) {
  if (buf_.empty()) return false;
  if (clearPending_) {
    char probe = c;
    if (!accept(probe, firstEditable())) return false;
    clearAll();
    pos_ = firstEditable();
    clearPending_ = false;
  }
  if (!accept(c, pos_)) return false;
  if (insert) {
    int e = sectionEnd(pos_);
    for (int j = e; j > pos_; --j) buf_[j] = buf_[j - 1];
  }
  buf_[pos_] = c;
  changed_ = true;
  int n = nextEditable(pos_);
  if (n < 0) {
    typeOut_ = true;  // the cursor stays on the last position
  } else {
    pos_ = n;
    typeOut_ = false;
  }
  return true;
}

void EditBuffer::home() {
  pos_ = firstEditable();
  clearPending_ = typeOut_ = false;
}

// Puts the cursor after the last non-blank place, or on that place when no place follows it.
void EditBuffer::end() {
  int lastFilled = -1;
  for (int j = 0; j < static_cast<int>(buf_.size()); ++j)
    if (editable(j) && buf_[j] != ' ') lastFilled = j;
  if (lastFilled < 0) {
    pos_ = firstEditable();
  } else {
    int n = nextEditable(lastFilled);
    pos_ = n < 0 ? lastFilled : n;
  }
  clearPending_ = typeOut_ = false;
}

void EditBuffer::left() {
  int p = prevEditable(pos_);
  if (p >= 0) pos_ = p;
  clearPending_ = typeOut_ = false;
}

void EditBuffer::right() {
  int n = nextEditable(pos_);
  if (n >= 0) pos_ = n;
  clearPending_ = typeOut_ = false;
}

void EditBuffer::wordLeft() {
  int p = prevEditable(pos_);
  while (p >= 0 && buf_[p] == ' ') p = prevEditable(p);  // blanks before the cursor
  while (p >= 0) {                                       // back to the start of that word
    int q = prevEditable(p);
    if (q < 0 || buf_[q] == ' ') break;
    p = q;
  }
  if (p >= 0) pos_ = p;
  clearPending_ = typeOut_ = false;
}

void EditBuffer::wordRight() {
  int n = pos_;
  while (n >= 0 && buf_[n] != ' ') n = nextEditable(n);  // rest of the current word
  while (n >= 0 && buf_[n] == ' ') n = nextEditable(n);  // the blanks after it
  if (n >= 0) pos_ = n;
  clearPending_ = typeOut_ = false;
}

// Moves left first, then del() pulls the rest of that section over the removed character.
void EditBuffer::backspace() {
  int p = prevEditable(pos_);
  clearPending_ = typeOut_ = false;
  if (p < 0) return;
  pos_ = p;
  del();
}

// Example: "12345" with the cursor at 1 becomes "1345 ".
void EditBuffer::del() {
  clearPending_ = typeOut_ = false;
  if (!editable(pos_)) return;
  int e = sectionEnd(pos_);
  for (int j = pos_; j < e; ++j) buf_[j] = buf_[j + 1];
  buf_[e] = ' ';
  changed_ = true;
}

// Blanks every place from the cursor to the end, across literals, without moving the cursor.
void EditBuffer::delEnd() {
  clearPending_ = typeOut_ = false;
  for (int j = pos_; j < static_cast<int>(buf_.size()); ++j)
    if (editable(j)) buf_[j] = ' ';
  changed_ = true;
}

bool EditBuffer::editKey(int key) {
  switch (key) {
    case key::Home: home(); return true;
    case key::End: end(); return true;
    case key::Left: left(); return true;
    case key::Right: right(); return true;
    case key::CtrlLeft: wordLeft(); return true;
    case key::CtrlRight: wordRight(); return true;
    case key::BS: backspace(); return true;
    case key::Del: del(); return true;
    case key::CtrlY: delEnd(); return true;
    default: return false;
  }
}

// Reparses the text and reloads it, so transform lays the number out again. The cursor then goes
// to the first place after the point, or the last place when there is none.
void EditBuffer::toDecimalPoint() {
  if (type_ != 'N') return;
  Value v = value(Value::number(0, static_cast<int>(mask_.size()), numDec_));
  reload(v);
  size_t point = mask_.find('.');
  int target = point == std::string::npos ? -1 : nextEditable(static_cast<int>(point));
  pos_ = target >= 0 ? target : lastEditable();
  clearPending_ = false;
  changed_ = true;
}

// A buffer shorter than the original text keeps the original's tail. For numbers, only digits at
// places and the point count, and any '-' or '(' makes the value negative. Example: mask "999.99"
// and text "-12.50" give -12.5.
Value EditBuffer::value(const Value& original) const {
  switch (type_) {
    case 'C': {
      std::string s = buf_;
      if (original.isText() && original.str.size() > s.size()) s += original.str.substr(s.size());
      return Value::text(std::move(s));
    }
    case 'N': {
      std::string s;
      bool negative = false;
      size_t point = mask_.find('.');
      for (size_t i = 0; i < buf_.size(); ++i) {
        char c = buf_[i];
        if (c == '-' || c == '(') negative = true;
        if (i == point) s += '.';
        else if (isDigit(c) && isPlace(mask_[i])) s += c;
      }
      double n = valNumber(s);
      if (negative) n = -n;
      int w = original.isNumber() && original.width > 0 ? original.width : static_cast<int>(mask_.size());
      int d = original.isNumber() ? original.dec : numDec_;
      return Value::number(n, w, d);
    }
    case 'D':
      return Value::date(ctod(buf_, set_));
    default:
      return Value::logical(!buf_.empty() && (buf_[0] == 'T' || buf_[0] == 'Y'));
  }
}

// A blank date is not bad. Anything typed that ctod turns into 0 is.
bool EditBuffer::badDate() const {
  if (type_ != 'D') return false;
  bool any = false;
  for (size_t i = 0; i < buf_.size(); ++i)
    if (editable(static_cast<int>(i)) && buf_[i] != ' ') any = true;
  return any && ctod(buf_, set_) == 0;
}

// Returns the 0-based first character shown. Example: width 10, length 20, cursor 12 gives 6, so
// the cursor sits 3 cells from the right edge. The len - width + 1 cap keeps the window from
// passing the end of the text.
int EditBuffer::scrollOffset(int width) const {
  int len = static_cast<int>(buf_.size());
  if (width <= 0 || width >= len) return 0;
  int p = pos_ + 1;
  // Wide windows keep the cursor at most 4 cells from the right edge until the end of the
  // text is shown; narrow ones keep it in the middle.
  int first = width > 8 ? std::min(p - width + 4, len - width + 1) : std::min(p - width / 2, len - width + 1);
  return std::max(1, first) - 1;
}

}  // namespace xb::ui
