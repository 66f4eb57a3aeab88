#include "xbase/term/colour.h"

#include <cctype>

namespace xb::term {
namespace {

constexpr int DefaultItems[5] = {0x07, 0x70, 0x00, 0x00, 0x70};

// Bits of an item's number beyond the attribute byte.
constexpr int FgUnderline = 0x0800, BgUnderline = 0x8000;
constexpr int BrightBit = 0x08, BlinkBit = 0x80;

// Reads one item, character by character, into one number whose low byte is the attribute.
// Colour letters add their bits to the half being read (before or after the slash), N
// clears that half, a number replaces it; "+" and "*" may stand anywhere; I makes the item
// N/W and X blanks it, both keeping "+" and "*"; U is the underline colour of its half.
// A second slash moves the background to the foreground. Other characters (blanks
// included) are ignored; an item made of nothing else is "not given" (-1).
int parseItem(std::string_view s) {
  int c = 0, counted = 0;
  bool fore = true;
  for (size_t i = 0; i < s.size(); ++i) {
    char ch = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    const int shift = fore ? 0 : 4;
    ++counted;
    switch (ch) {
      case '*': c |= BlinkBit; break;
      case '+': c |= BrightBit; break;
      case '/':
        if (fore)
          fore = false;
        else
          c = ((c >> 4) & 0x0F07) | (c & (BrightBit | BlinkBit));
        break;
      case 'B': c |= 1 << shift; break;
      case 'G': c |= 2 << shift; break;
      case 'R': c |= 4 << shift; break;
      case 'W': c |= 7 << shift; break;
      case 'N': c &= ~(7 << shift); break;
      case 'I':
        fore = false;
        c = (c & (BrightBit | BlinkBit)) | 0x70;
        break;
      case 'X': c &= BrightBit | BlinkBit; break;
      case 'U':
        if (fore)
          c = (c & ~(FgUnderline | 0x07)) | FgUnderline | 0x01;
        else
          c = (c & ~(BgUnderline | 0x70)) | BgUnderline | 0x10;
        break;
      default:
        if (ch >= '0' && ch <= '9') {
          int n = 0;
          while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
          --i;
          n &= 0x0F;
          if (fore)
            c = (c & ~(FgUnderline | 0x07)) | n;
          else
            c = (c & ~(BgUnderline | 0x70)) | (n << 4);
        } else {
          --counted;
        }
    }
  }
  return counted == 0 ? -1 : c;
}

// Splits on commas; blanks around items do not matter.
template <class F>
void forEachItem(std::string_view s, F f) {
  size_t start = 0;
  for (int idx = 0;; ++idx) {
    size_t comma = s.find(',', start);
    f(idx, s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

const char* const Names[8] = {"N", "B", "G", "BG", "R", "BR", "GR", "W"};

}  // namespace

int colorToN(std::string_view item) {
  size_t comma = item.find(',');
  if (comma != std::string_view::npos) item = item.substr(0, comma);
  return parseItem(item);
}

Attr colorToAttr(std::string_view str) {
  int n = colorToN(str);
  return static_cast<Attr>(n < 0 ? DefaultItems[0] : n & 0xFF);
}

std::string colorNToString(int n) {
  if (n < 0) n = DefaultItems[0];
  std::string out = (n & FgUnderline) ? "U" : Names[n & 7];
  if (n & BrightBit) out += '+';
  out += '/';
  out += (n & BgUnderline) ? "U" : Names[(n >> 4) & 7];
  if (n & BlinkBit) out += '*';
  return out;
}

ColorSet::ColorSet() { std::copy(std::begin(DefaultItems), std::end(DefaultItems), items_.begin()); }

void ColorSet::apply(std::string_view s) {
  if (s.empty()) {
    std::copy(std::begin(DefaultItems), std::end(DefaultItems), items_.begin());
    return;
  }
  bool enhancedGiven = false, unselectedGiven = false;
  forEachItem(s, [&](int idx, std::string_view item) {
    if (idx > 4) return;
    int n = parseItem(item);
    if (n < 0) return;
    items_[idx] = n;
    if (idx == Enhanced) enhancedGiven = true;
    if (idx == Unselected) unselectedGiven = true;
  });
  if (enhancedGiven && !unselectedGiven) items_[Unselected] = items_[Enhanced];
}

std::string ColorSet::text() const {
  std::string out;
  for (int i = 0; i < 5; ++i) {
    if (i) out += ',';
    out += colorNToString(items_[i]);
  }
  return out;
}

}  // namespace xb::term
