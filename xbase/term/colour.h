// Colour strings in the engine's notation and the attribute bytes they stand for.
//
// An attribute is background x 16 + foreground. Letters N B G BG R RB GR W (0..7, any
// order of the letters, case-blind), "+" makes the foreground bright, "*" the background
// (blink bit), "U" underline (blue on a colour screen), "I" inverse (N/W), "X" blank (N/N),
// numbers are accepted ("7/1"), blanks are ignored, a missing part is N. A colour setting
// holds five items: standard, enhanced, border, background, unselected.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace xb::term {

using Attr = uint8_t;

// Item positions inside a colour setting.
enum ColorItem : int { Standard = 0, Enhanced = 1, Border = 2, Background = 3, Unselected = 4 };

// Flag the engine keeps above the attribute byte for a "U" foreground (hb_ColorToN reports
// it; 0x8000 marks a "U" background).
constexpr int UnderlineFlag = 0x0800;

// The engine's number for one colour item (hb_ColorToN): attribute byte, plus UnderlineFlag
// for "U"; -1 for an item with nothing it understands (empty, blanks, "zz"), which leaves
// the item unchanged in a colour setting. Only the first item of a list is read.
int colorToN(std::string_view item);
// Attribute byte of the first item of STR (an empty string gives the default W/N, 07).
Attr colorToAttr(std::string_view str);
// Normalised text of one item's number: "GR+/BG", "W/N*", "U/N", "BR/GR".
std::string colorNToString(int n);

// The five items of SETCOLOR().
class ColorSet {
 public:
  ColorSet();  // W/N,N/W,N/N,N/N,N/W
  // SETCOLOR(s): replaces the items S gives; an enhanced item given without an unselected
  // one sets the unselected item too; "" restores the default. Items after the fifth are
  // ignored (no screen of the suite sets them).
  void apply(std::string_view s);
  std::string text() const;  // "GR+/BG,N/W,N/N,N/N,N/W"
  Attr attr(ColorItem i) const { return static_cast<Attr>(items_[i] & 0xFF); }
  int item(ColorItem i) const { return items_[i]; }

 private:
  std::array<int, 5> items_;
};

}  // namespace xb::term
