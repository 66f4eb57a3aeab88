// Boxes of the tools module's screens: a rectangle named once, and the scope that saves what
// a box covers and the colour in force, and puts both back when the box closes (a return, an
// early refusal, an error). A screen is then declared as
//
//   constexpr Box kOperatorBox{8, 30, 10, 50};
//   ...
//   OpenBox box(kOperatorBox);        // rows 8 to 10, columns 30 to 50 saved, colour noted
//   box.draw("gr+/r");                // colour set, region cleared, single-line frame
//   con::say(9, 34, "Vendedor");
//   ...                               // leaving the scope restores the colour and the region
#pragma once
#include <string>
#include <string_view>

namespace tolvo {

// Rows TOP to BOTTOM, columns LEFT to RIGHT, borders included.
struct Box {
  int top = 0, left = 0, bottom = 0, right = 0;

  // The three rows around ROW, between the same columns (the one-line message boxes).
  constexpr Box around(int row) const { return {row - 1, left, row + 1, right}; }
  friend constexpr bool operator==(const Box&, const Box&) = default;
};

// The whole screen in the mode in force.
Box wholeScreen();

// Clears REGION in the colour in force.
void clearBox(const Box& region);
// Sets COLOUR, clears REGION and draws its frame (single line unless TWO_LINES): a box drawn
// over cells that an OpenBox or a form already saved, or that nobody gives back (the alarm).
void drawBox(std::string_view colour, const Box& region, bool twoLines = false);

// Saves the cells of a region and the current colour; on leaving puts the colour back, then
// the cells. When the program ends (QUIT, the Alt+C shutdown, the network alarm) nothing is
// put back: the ending routine has cleared the screen and it stays so.
class OpenBox {
 public:
  explicit OpenBox(Box saved);
  // The colour to put back is one the caller noted earlier, not the one in force now.
  OpenBox(Box saved, std::string colourBack);
  ~OpenBox();
  OpenBox(const OpenBox&) = delete;
  OpenBox& operator=(const OpenBox&) = delete;

  // Sets COLOUR, clears the region and draws its frame; the saved region unless another is
  // given (a box may save more than it draws).
  void draw(std::string_view colour, bool twoLines = false);
  void draw(std::string_view colour, Box region, bool twoLines = false);

  const Box& saved() const { return saved_; }
  const std::string& under() const { return under_; }     // the saved cells
  const std::string& colourBack() const { return colour_; }
  // On leaving, COLOUR instead of the noted one (a box that ends in the scheme's colour).
  void setColourBack(std::string colour) { colour_ = std::move(colour); }
  // The box stays on the screen: on leaving only the colour is put back.
  void keep() { keep_ = true; }
  // Closes the box now: colour and cells back; nothing more on leaving.
  void close();

 private:
  Box saved_;
  std::string under_;
  std::string colour_;
  bool keep_ = false;
  bool closed_ = false;
};

// The whole screen's cells, saved when made and put back on leaving the scope (an error on
// the way included), as OpenBox does for a region; the colour in force is left alone.
class SavedScreen {
 public:
  SavedScreen();
  ~SavedScreen();
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;

 private:
  std::string cells_;
};

}  // namespace tolvo
