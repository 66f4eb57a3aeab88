#include "xbase/term/colour.h"

#include <cctype>

namespace xb::term {
namespace {

constexpr int DefaultItems[5] = {0x07, 0x70, 0x00, 0x00, 0x70};

// One half (foreground or background) of a colour item as it is read.
struct Half {
  int value = 0;
  bool named = false;  // a colour letter, N or a number was given
};

// Reads one item. Letters OR together (GR = 6), N is black, a number sets the colour
// outright; "+" and "*" may stand in either half; U, I and X act on the whole item.
int parseItem(std::string_view s) {
  Half half[2];
  int side = 0;
  bool bright = false, blink = false, underline = false, inverse = false, blank = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    Half& h = half[side];
    switch (c) {
      case 'B': h.value |= 1; h.named = true; break;
      case 'G': h.value |= 2; h.named = true; break;
      case 'R': h.value |= 4; h.named = true; break;
      case 'W': h.value |= 7; h.named = true; break;
      case 'N': h.named = true; break;
      case '+': bright = true; break;
      case '*': blink = true; break;
      case 'U': underline = true; break;
      case 'I': inverse = true; break;
      case 'X': blank = true; break;
      case '/': if (side == 0) side = 1; break;
      default:
        if (c >= '0' && c <= '9') {
          int n = 0;
          while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
          --i;
          h.value = n & 0x0F;
          h.named = true;
        }
        break;  // blanks and unknown letters are ignored
    }
  }
  int fg = half[0].value, bg = half[1].value;
  if (inverse) { fg = 0; bg = 7; }
  if (blank) { fg = 0; bg = 0; }
  if (underline && !half[0].named) fg = 1;
  if (bright) fg |= 8;
  if (blink) bg |= 8;
  return ((bg & 0x0F) << 4) | (fg & 0x0F) | (underline ? UnderlineFlag : 0);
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

bool isBlank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t') return false;
  return true;
}

const char* const Names[8] = {"N", "B", "G", "BG", "R", "BR", "GR", "W"};

}  // namespace

int colorToN(std::string_view item) {
  size_t comma = item.find(',');
  if (comma != std::string_view::npos) item = item.substr(0, comma);
  if (isBlank(item)) return -1;
  return parseItem(item);
}

Attr colorToAttr(std::string_view str) {
  int n = colorToN(str);
  return static_cast<Attr>(n < 0 ? DefaultItems[0] : n & 0xFF);
}

std::string colorNToString(int n) {
  if (n < 0) n = DefaultItems[0];
  int fg = n & 0x0F, bg = (n >> 4) & 0x0F;
  std::string out;
  if (n & UnderlineFlag) {
    out = "U";
  } else {
    out = Names[fg & 7];
  }
  if (fg & 8) out += '+';
  out += '/';
  out += Names[bg & 7];
  if (bg & 8) out += '*';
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
    if (idx > 4 || isBlank(item)) return;
    items_[idx] = parseItem(item);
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
