/*
 * placeForm walks the items in order and skips those whose onlyIf fails. For each item it writes
 * the label and shown value and registers a GET for its variable. lastRow and rowEnd carry the end
 * of the previous placed item, so after() columns chain along a row. readForm saves, clears and
 * frames the screen, places the items, then reads again and again with READ SAVE on until Esc, no
 * fields, or every rule holds. readField and expressionsOf build on the same FormItem data.
 */
#include "tolvo/base/form.h"

#include <memory>

#include "tolvo/base/bind/terminal.h"
#include "xbase/core/runtime.h"
#include "xbase/core/transform.h"
#include "xbase/expr/expr.h"
#include "xbase/term/console.h"
#include "xbase/ui/get.h"
#include "xbase/ui/read.h"

namespace tolvo {

namespace {
// An empty condition counts as holding; any other is compiled and evaluated as a logical on every
// call.
bool holds(std::string_view condition) {
  return condition.empty() || xb::Expr::compile(condition).evalLogical();
}

// A value as @ SAY shows it without a picture.
std::string shown(std::string_view expression) {
  return xb::transform(xb::Expr::compile(expression).eval(), "", xb::rt().set);
}

void sayIn(int row, int col, std::string_view text, std::string_view colour) {
  if (colour.empty()) con::say(row, col, text);
  else con::say(row, col, text, colour);
}
}  // namespace

std::vector<PlacedItem> placeForm(const Form& form) {
  std::vector<PlacedItem> placed;
  int lastRow = -1, rowEnd = 0;
  for (const FormItem& item : form.items) {
    if (!holds(item.onlyIf)) continue;
    PlacedItem p{.item = &item, .row = item.row};
    // An after() item counts from the end of the previous item only on the same row. For example,
    // after(2) following an item that ended at column 20 starts at 22, while on a new row it
    // starts at column 2.
    p.labelCol = item.col.after ? (item.row == lastRow ? rowEnd : 0) + item.col.n : item.col.n;
    int c = p.labelCol;
    if (!item.label.empty()) {
      sayIn(item.row, c, item.label, item.colour);
      c += static_cast<int>(item.label.size());
    }
    if (!item.shows.empty()) {
      const std::string value = shown(item.shows);
      sayIn(item.row, c, value, item.colour);
      c += static_cast<int>(value.size());
    }
    if (!item.var.empty()) {
      // The field stands one blank column after its label; a field without a label stands
      // at the item's own column.
      p.fieldCol = item.fieldCol >= 0 ? item.fieldCol : c == p.labelCol ? c : c + 1;
      const xb::ui::GetPtr field =
          xb::ui::get(item.row, p.fieldCol, xb::ui::memvarRef(item.var), item.picture,
                      xb::ui::Condition(item.valid), xb::ui::Condition(item.when));
      // The field's width moves the row end, so later after() items land past the field.
      c = p.fieldCol + field->width();
    }
    p.end = c;
    // Skipped items update neither value, so chaining continues from the last item actually
    // placed.
    lastRow = item.row;
    rowEnd = c;
    placed.push_back(p);
  }
  return placed;
}

bool readForm(const Form& form, const xb::ui::ReadOptions& opt) {
  // The colour goes back with the saved region, or by itself when nothing is saved.
  std::unique_ptr<OpenBox> box;
  const std::string colour = con::color();
  if (form.saved) box = std::make_unique<OpenBox>(*form.saved);
  if (form.clearScreen) con::cls();
  if (!form.colour.empty()) con::setColor(form.colour);
  if (form.frame) {
    const std::string items = con::color();
    drawBox(form.frameColour.empty() ? std::string_view(items) : form.frameColour, *form.frame);
    // The items' colour is set back after the frame, so a separate frame colour does not carry
    // over to the labels.
    con::setColor(items);
  }
  placeForm(form);
  // The fields stay for a read that starts again (READ SAVE); the pending list is emptied
  // at the end, as after a READ.
  xb::ui::ReadOptions again = opt;
  again.save = true;
  bool shown = false;
  for (;;) {
    xb::ui::read(again);
    // Esc or a read with no fields ends the loop without looking at the rules.
    if (con::lastKey() == con::key::Esc || xb::ui::countGets() == 0) break;
    std::string_view why;
    for (const FormRule& rule : form.rules) {
      if (holds(rule.holds)) continue;
      why = rule.message;
      break;
    }
    // Once a message has been shown, the row is rewritten even when every rule now holds, which
    // blanks the old message. The cursor is put back where the read left it.
    if (form.messageRow >= 0 && (shown || !why.empty())) {
      const int row = con::row(), col = con::col();
      con::clear(form.messageRow, 0, form.messageRow, con::maxCol());
      con::say(form.messageRow, form.messageCol, why);
      con::setPos(row, col);
      shown = true;
    }
    if (why.empty()) break;
  }
  // The pending fields are emptied here unless the caller asked to keep them.
  if (!opt.save) xb::ui::restGets(nullptr);
  if (!box) con::setColor(colour);
  return con::lastKey() != con::key::Esc;
}

bool readField(int row, int col, std::string_view var, std::string_view picture,
               std::string_view valid) {
  // With no label, the field stands at the given column itself.
  const FormItem field{.row = row, .col = at(col), .var = var, .picture = picture, .valid = valid};
  return readForm(Form{.items = {&field, 1}});
}

std::vector<std::string_view> expressionsOf(const FormItem& item) {
  std::vector<std::string_view> out;
  for (std::string_view text : {item.valid, item.when, item.shows, item.onlyIf})
    if (!text.empty()) out.push_back(text);
  return out;
}

}  // namespace tolvo
