#include "xbase/core/transform.h"

#include <algorithm>
#include <cmath>

#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"

namespace xb {

Picture parsePicture(std::string_view p) {
  Picture pic;
  if (!p.empty() && p[0] == '@') {
    size_t i = 1;
    // The function letters end at a blank or a TAB.
    while (i < p.size() && p[i] != ' ' && p[i] != '\t') {
      char c = upperChar(p[i]);
      switch (c) {
        case '!': pic.upper = true; break;
        case 'Z': pic.zeroBlank = true; break;
        case 'B': pic.left = true; break;
        case 'E': pic.european = true; break;
        case '(': pic.parens = true; break;
        case ')': pic.parensAtNumber = true; break;
        case 'D': pic.dateTemplate = true; break;
        case 'X': pic.debit = true; break;
        case 'C': pic.credit = true; break;
        case 'R': pic.raw = true; break;
        case 'K': pic.clearOnType = true; break;
        case 'S': {
          int n = 0;
          while (i + 1 < p.size() && p[i + 1] >= '0' && p[i + 1] <= '9') n = n * 10 + (p[++i] - '0');
          pic.scroll = n;
          break;
        }
        default: break;  // letters this runtime does not act on are ignored, as the engine does
      }
      ++i;
    }
    if (i < p.size()) ++i;  // the blank (or TAB) that ends the function part
    pic.templ = std::string(p.substr(i));
  } else {
    pic.templ = std::string(p);
  }
  return pic;
}

std::string plainText(const Value& v, const Settings& set) {
  switch (v.type) {
    case VType::Number: return strDefault(v);
    case VType::Date: return dtoc(v.jd, set);
    case VType::Logical: return v.log ? "T" : "F";
    case VType::Text: return v.str;
    default: return {};
  }
}

std::string consoleText(const Value& v, const Settings& set) {
  switch (v.type) {
    case VType::Nil: return "NIL";
    case VType::Logical: return v.log ? ".T." : ".F.";
    case VType::Array: return "{...}";
    case VType::Timestamp: return dtoc(v.jd, set);
    default: return plainText(v, set);
  }
}

namespace {

bool isDigitPlace(char c) { return c == '9' || c == '#' || c == '$' || c == '*'; }

// A number into a template. The number is first written as STR() with as many characters
// as the template has digit places (plus the point when it has decimals), then laid out
// from the left: digit places take the next character, the point is always shown, a comma
// shows only after a digit (otherwise it repeats the character before it, carrying a minus
// sign along), anything else is copied.
std::string numberTemplate(double value, const std::string& t, bool exchange) {
  int width = 0, dec = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '.') {
      while (++i < t.size())
        if (isDigitPlace(t[i])) {
          ++width;
          ++dec;
        }
      if (dec) ++width;
      break;
    }
    if (isDigitPlace(t[i])) ++width;
  }
  std::string d;
  if (dec > 0 && width - dec == 1) {
    // Only decimal places (".99"): written with a leading 0 that is then dropped; a value
    // of 1 or more does not fit.
    d = strNumber(value, width + 1, dec);
    if (d[0] != '0') d = "." + std::string(static_cast<size_t>(width - 1), '*');
    else d.erase(0, 1);
  } else {
    d = strNumber(value, width, dec);
  }
  std::string out(t.size(), ' ');
  size_t k = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '9' || c == '#') {
      out[i] = k < d.size() ? d[k++] : ' ';
    } else if (c == '$' || c == '*') {
      if (k < d.size()) {
        out[i] = d[k] == ' ' ? c : d[k];
        ++k;
      } else {
        out[i] = ' ';
      }
    } else if (c == '.' && k < d.size()) {
      out[i] = exchange ? ',' : '.';
      ++k;
    } else if (c == ',' && i > 0 && k < d.size()) {
      if (out[i - 1] >= '0' && out[i - 1] <= '9') {
        out[i] = exchange ? '.' : ',';
      } else {
        out[i] = out[i - 1];
        if (out[i - 1] == '-') out[i - 1] = (i > 1 && out[i - 2] != '$') ? out[i - 2] : ' ';
      }
    } else {
      out[i] = c;
    }
  }
  return out;
}

// Whether template character C takes a character of the text (a place, not a literal).
bool isTextPlace(char c) {
  switch (c) {
    case '!': case '#': case '9': case 'a': case 'A': case 'l': case 'L': case 'n': case 'N':
    case 'x': case 'X': case 'y': case 'Y': return true;
    default: return false;
  }
}

std::string textTemplate(const std::string& s, const Picture& pic) {
  const std::string& t = pic.templ;
  if (pic.raw && std::none_of(t.begin(), t.end(), isTextPlace)) {
    // @R with nothing but literals: they go in front of the whole text, which no place cuts
    // (TRANSFORM("abc","@R! ,./") = ",./ABC").
    std::string text = s;
    if (pic.upper) upperInPlace(text);
    return t + text;
  }
  std::string out;
  size_t k = 0;
  for (char c : t) {
    if (k < s.size()) {
      char ch = s[k++];
      switch (c) {
        case '!': out += upperChar(ch); break;
        case '#': case '9': case 'a': case 'A': case 'l': case 'L': case 'n': case 'N':
        case 'x': case 'X':
          out += pic.upper ? upperChar(ch) : ch;
          break;
        case 'y': case 'Y':
          out += (ch == 't' || ch == 'T' || ch == 'y' || ch == 'Y') ? 'Y' : 'N';
          break;
        default:
          // A literal of the template takes the place of the value's character, unless
          // @R inserts it.
          out += c;
          if (pic.raw) --k;
          break;
      }
    } else if (!pic.raw) {
      break;  // the result is no longer than the value
    } else {
      out += isTextPlace(c) ? ' ' : c;
    }
  }
  return out;
}

// The result of a number and where a left-justification (@B) starts (after a "(").
std::string numberPicture(const Value& v, const Picture& pic, size_t& offset) {
  double value = v.num;
  bool negative = value < 0;
  bool absolute = negative && (pic.debit || pic.parens || pic.parensAtNumber);
  Value shown = v;
  if (absolute) shown.num = -value;
  std::string s;
  if (pic.templ.empty()) {
    s = strDefault(shown);
    if (pic.european) {
      size_t p = s.find('.');
      if (p != std::string::npos) s[p] = ',';
    }
  } else {
    s = numberTemplate(shown.num, pic.templ, pic.european);
  }
  if (negative && pic.parens) {
    // A number that fills the whole width has no room for "(": its digits turn to '*'.
    const std::string& t = pic.templ;
    if (!s.empty() && s[0] >= '1' && s[0] <= '9' && (t.empty() || t[0] == '9' || t[0] != s[0])) {
      for (size_t i = 1; i < s.size(); ++i)
        if (s[i] >= '0' && s[i] <= '9' && (t.empty() || t[i] == '9' || t[i] != s[i])) s[i] = '*';
    }
    if (!s.empty()) s[0] = '(';
    s += ')';
    offset = 1;
  } else if (negative && pic.parensAtNumber) {
    // "(" takes the place just before the first digit, after whatever literal or fill
    // character of the template stands before it: TRANSFORM(-1234,"@)") = "     (1234)",
    // TRANSFORM(-987.5,"@) $9,999.99") = "$ (987.50)". @B moves the "(" along with the
    // number.
    const size_t first = s.find_first_of("0123456789");
    const size_t at = first == std::string::npos || first == 0 ? 0 : first - 1;
    if (!s.empty()) s[at] = '(';
    s += ')';
  }
  if (negative && pic.debit) s += " DB";
  if (!negative && value > 0 && pic.credit) s += " CR";
  return s;
}

}  // namespace

std::string transform(const Value& v, std::string_view picture, const Settings& set) {
  return transform(v, parsePicture(picture), set);
}

namespace {
// @D: the date format as a template, its letters turned into digit places ("99/99/9999"
// under SET DATE BRITISH with the century); texts and numbers are laid into it.
std::string dateFormatTemplate(const Settings& set) {
  std::string t = dateMask(set);
  for (char& c : t) {
    const char u = upperChar(c);
    if (u == 'D' || u == 'M' || u == 'Y') c = '9';
  }
  return t;
}
}  // namespace

std::string transform(const Value& v, const Picture& given, const Settings& set) {
  const bool dateLaid = given.dateTemplate && (v.type == VType::Number || v.type == VType::Text);
  Picture dated;
  if (dateLaid) {
    dated = given;
    dated.templ = dateFormatTemplate(set);
  }
  const Picture& pic = dateLaid ? dated : given;
  std::string s;
  size_t offset = 0;
  bool blank = pic.zeroBlank;
  switch (v.type) {
    case VType::Number:
      s = numberPicture(v, pic, offset);
      if (v.num != 0.0) blank = false;  // @Z blanks only a zero
      break;
    case VType::Text:
      if (pic.templ.empty()) {
        s = v.str;
        if (pic.upper) upperInPlace(s);
      } else {
        s = textTemplate(v.str, pic);
      }
      break;
    case VType::Date:
    case VType::Timestamp:
      s = dtoc(v.jd, set);
      break;
    case VType::Logical: {
      // Y shows Y/N, L (or #) shows T/F, once; other template characters are copied. Only
      // the first template character counts unless @R asks for the whole template.
      bool done = false;
      std::string_view t = pic.templ;
      if (t.empty()) t = "L";
      for (char c : t) {
        if (c == 'Y' || c == 'y') {
          s += done ? ' ' : (v.log ? 'Y' : 'N');
          done = true;
        } else if (c == 'L' || c == 'l' || c == '#') {
          s += done ? ' ' : (v.log ? 'T' : 'F');
          done = true;
        } else {
          s += c;
        }
        if (!pic.raw) break;
      }
      // @R with a template that has no place for the value: it follows the template
      // (TRANSFORM(.T.,"@R X!") = "X!T").
      if (pic.raw && !done) s += v.log ? 'T' : 'F';
      break;
    }
    default:
      throw argError(1122, "TRANSFORM");
  }
  if (blank) {
    s.assign(s.size(), ' ');
  } else if (pic.left) {
    size_t first = offset;
    while (first < s.size() && s[first] == ' ') ++first;
    if (first > offset && first < s.size())
      s = s.substr(0, offset) + s.substr(first) + std::string(first - offset, ' ');
  }
  if (pic.scroll > 0 && s.size() > static_cast<size_t>(pic.scroll)) s.resize(pic.scroll);
  return s;
}

}  // namespace xb
