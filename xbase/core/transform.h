// TRANSFORM(value, picture): picture functions (@!, @Z, @B, @E, @(, @), @X, @C, @R, @D, @S<n>, @K)
// and templates, as the engine renders them for SAY, GET display and TRANSFORM().
#pragma once
#include <string>
#include <string_view>

#include "xbase/core/runtime.h"
#include "xbase/core/value.h"

namespace xb {

// A picture split into its function letters and its template.
struct Picture {
  bool upper = false;     // @!
  bool zeroBlank = false; // @Z
  bool left = false;      // @B
  bool european = false;  // @E
  bool parens = false;    // @(
  bool parensAtNumber = false;  // @) : "(" just before the first digit, not in the first place
  bool dateTemplate = false;    // @D: the template is the date format ("99/99/9999")
  bool debit = false;     // @X
  bool credit = false;    // @C
  bool raw = false;       // @R (template literals inserted, not replacing)
  bool clearOnType = false; // @K (editing only)
  int scroll = 0;         // @S<n>: display width (0 = none)
  std::string templ;      // the template after the function part ("" = none)
};
Picture parsePicture(std::string_view picture);

std::string transform(const Value& v, std::string_view picture, const Settings& set);
std::string transform(const Value& v, const Picture& pic, const Settings& set);

// The rendering of a value without picture, as TRANSFORM(x, "") and @ SAY show it:
// numbers as STR(), dates as DTOC, logicals T/F, text as is.
std::string plainText(const Value& v, const Settings& set);

// A value as the console line `?` writes it: numbers as STR(), dates as DTOC, logicals
// .T./.F., NIL, arrays {...}.
std::string consoleText(const Value& v, const Settings& set);

}  // namespace xb
