#include "xbase/core/transform.h"

#include <cmath>

#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"

namespace xb {

Picture parsePicture(std::string_view p) {
  Picture pic;
  if (!p.empty() && p[0] == '@') {
    size_t i = 1;
    while (i < p.size() && p[i] != ' ') {
      char c = upperChar(p[i]);
      switch (c) {
        case '!': pic.upper = true; break;
        case 'Z': pic.zeroBlank = true; break;
        case 'B': pic.left = true; break;
        case 'E': pic.european = true; break;
        case '(': pic.parens = true; break;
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
    if (i < p.size()) ++i;  // the blank that ends the function part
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

// A number into a template: the digits of STR(value, places, decimals) are laid from the
// right onto the digit places; a comma shows only between digits.
std::string numberTemplate(double value, const std::string& t) {
  int places = 0, dec = 0;
  size_t point = t.find('.');
  for (size_t i = 0; i < t.size(); ++i) {
    if (isDigitPlace(t[i])) {
      ++places;
      if (point != std::string::npos && i > point) ++dec;
    }
  }
  if (point != std::string::npos) ++places;
  std::string d = strNumber(value, places, dec);
  bool overflow = !d.empty() && d.find('*') != std::string::npos;
  std::string out(t.size(), ' ');
  int k = static_cast<int>(d.size()) - 1;
  for (int i = static_cast<int>(t.size()) - 1; i >= 0; --i) {
    char c = t[i];
    if (isDigitPlace(c) || (c == '.' && static_cast<size_t>(i) == point)) {
      char ch = k >= 0 ? d[k--] : ' ';
      if (ch == ' ' && (c == '$' || c == '*')) ch = c;
      if (overflow) ch = c == '.' ? '.' : '*';
      out[i] = ch;
    } else if (c == ',') {
      if (overflow) {
        out[i] = '*';
      } else {
        // A comma needs a digit on its left.
        bool digitLeft = false;
        for (int j = k; j >= 0; --j)
          if (d[j] >= '0' && d[j] <= '9') { digitLeft = true; break; }
        out[i] = digitLeft ? ',' : ' ';
      }
    } else {
      out[i] = c;
    }
  }
  return out;
}

std::string textTemplate(const std::string& s, const Picture& pic) {
  const std::string& t = pic.templ;
  std::string out;
  if (pic.raw) {
    // @R: template literals are inserted between the value's characters.
    size_t k = 0;
    for (char c : t) {
      bool place = c == '9' || c == '#' || c == 'X' || c == 'A' || c == 'N' || c == '!' ||
                   c == 'L' || c == 'Y';
      if (place) {
        char ch = k < s.size() ? s[k++] : ' ';
        out += c == '!' ? upperChar(ch) : ch;
      } else {
        out += c;
      }
    }
    return out;
  }
  size_t n = std::min(s.size(), t.size());
  out.resize(n);
  for (size_t i = 0; i < n; ++i) {
    char c = t[i];
    switch (c) {
      case '!': out[i] = upperChar(s[i]); break;
      case '9': case '#': case 'X': case 'A': case 'N': case 'L': case 'Y': out[i] = s[i]; break;
      default: out[i] = c; break;
    }
  }
  return out;
}

std::string numberPicture(const Value& v, const Picture& pic) {
  double value = v.num;
  bool neg = value < 0 && roundNumber(value, v.dec) != 0.0;
  if (pic.zeroBlank && value == 0.0) {
    size_t w = pic.templ.empty() ? strDefault(v).size() : pic.templ.size();
    return std::string(w, ' ');
  }
  bool dropSign = neg && (pic.parens || pic.debit);
  double shown = dropSign ? -value : value;
  std::string s;
  if (pic.templ.empty()) {
    Value u = v;
    u.num = shown;
    s = strDefault(u);
  } else {
    s = numberTemplate(shown, pic.templ);
  }
  if (pic.european) {
    for (char& c : s) c = c == '.' ? ',' : (c == ',' ? '.' : c);
  }
  if (pic.left) {
    size_t b = s.find_first_not_of(' ');
    if (b != std::string::npos && b > 0) s = s.substr(b) + std::string(b, ' ');
  }
  if (neg && pic.parens) s = "(" + (s.size() > 0 && s[0] == ' ' ? s.substr(1) : s) + ")";
  if (neg && pic.debit) s += " DB";
  if (!neg && value != 0.0 && pic.credit) s += " CR";
  return s;
}

}  // namespace

std::string transform(const Value& v, std::string_view picture, const Settings& set) {
  return transform(v, parsePicture(picture), set);
}

std::string transform(const Value& v, const Picture& pic, const Settings& set) {
  std::string s;
  switch (v.type) {
    case VType::Number: s = numberPicture(v, pic); break;
    case VType::Text:
      s = pic.templ.empty() ? v.str : textTemplate(v.str, pic);
      if (pic.upper) upperInPlace(s);
      break;
    case VType::Date:
      s = dtoc(v.jd, set);
      if (pic.zeroBlank && v.jd == 0) s.assign(s.size(), ' ');
      break;
    case VType::Logical:
      if (!pic.templ.empty() && (upperChar(pic.templ[0]) == 'Y')) s = v.log ? "Y" : "N";
      else s = v.log ? "T" : "F";
      break;
    default: break;
  }
  if (pic.scroll > 0 && v.type == VType::Text && s.size() > static_cast<size_t>(pic.scroll))
    s.resize(pic.scroll);
  return s;
}

}  // namespace xb
