#include "tolvo/base/box.h"

#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/platform.h"

namespace tolvo {

Box wholeScreen() { return {0, 0, con::maxRow(), con::maxCol()}; }

void clearBox(const Box& region) { con::clear(region.top, region.left, region.bottom, region.right); }

void drawBox(std::string_view colour, const Box& region, bool twoLines) {
  con::setColor(colour);
  clearBox(region);
  con::frame(region.top, region.left, region.bottom, region.right, twoLines);
}

OpenBox::OpenBox(Box saved) : OpenBox(saved, con::color()) {}

OpenBox::OpenBox(Box saved, std::string colourBack)
    : saved_(saved),
      under_(con::save(saved.top, saved.left, saved.bottom, saved.right)),
      colour_(std::move(colourBack)) {}

OpenBox::~OpenBox() {
  if (closed_ || plat::ending()) return;
  try {
    close();
  } catch (...) {
    // Leaving on an error already under way: the box must not hide it.
  }
}

SavedScreen::SavedScreen() : cells_(con::saveAll()) {}

SavedScreen::~SavedScreen() {
  if (plat::ending()) return;
  try {
    con::restoreAll(cells_);
  } catch (...) {
    // Leaving on an error already under way: the screen must not hide it.
  }
}

void OpenBox::draw(std::string_view colour, bool twoLines) { draw(colour, saved_, twoLines); }

void OpenBox::draw(std::string_view colour, Box region, bool twoLines) {
  drawBox(colour, region, twoLines);
}

void OpenBox::close() {
  closed_ = true;
  con::setColor(colour_);
  if (!keep_) con::restore(saved_.top, saved_.left, saved_.bottom, saved_.right, under_);
}

}  // namespace tolvo
