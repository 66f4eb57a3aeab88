/*
 * Runs one pick-list case. openPickTable reaches the case's table, then orders, filters and
 * positions it. browsePickTable draws the box and fills the caller's LETRAS, NADA, CAM and CAM2,
 * then runs the dbedit browse. On a choice, or after Esc for an evenOnEsc case, it runs the case's
 * assignments and puts its keys in the keyboard buffer, then does the afterwards steps. pickList
 * calls the two halves in that order. typedKeys turns TypedKey entries into key codes, and
 * pickCaseMatches chooses a case by tag or by entry field name.
 */
#include "tolvo/base/pick_list.h"

#include <vector>

#include "tolvo/base/bind/host.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/core/transform.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/memvar.h"

namespace tolvo {

namespace {
constexpr double kToneHz = 3000;

// Copies only the non-empty entries, so the unused trailing slots of a 13-slot array never reach
// the browse; an empty slot in the middle is dropped rather than kept as a gap.
template <std::size_t N>
std::vector<std::string> texts(const std::array<std::string_view, N>& list) {
  std::vector<std::string> out;
  for (std::string_view t : list)
    if (!t.empty()) out.emplace_back(t);
  return out;
}

xb::Value textArray(const std::vector<std::string>& list) {
  xb::Array a;
  for (const std::string& t : list) a.push_back(xb::Value::text(t));
  return xb::Value::array(std::move(a));
}

}  // namespace

// Key codes as they are, expression values as their characters.
std::vector<int> typedKeys(std::span<const TypedKey> keys) {
  std::vector<int> codes;
  for (const TypedKey& k : keys) {
    // A default TypedKey has code 0 and no expression, so the first unused slot ends the list and
    // any later entry is ignored.
    if (k.empty()) break;
    // times repeats the whole entry: Left * 3 yields three Left codes, and a times of 0 yields
    // nothing.
    for (int i = 0; i < k.times; ++i) {
      if (k.expr.empty()) {
        codes.push_back(k.code);
        continue;
      }
      // The expression is compiled and evaluated again on each repetition, on the record current
      // at that moment; each character is widened through unsigned char so bytes above 127 do not
      // become negative codes.
      const std::string text =
          xb::transform(xb::Expr::compile(k.expr).eval(), "", xb::rt().set);
      for (char ch : text) codes.push_back(static_cast<unsigned char>(ch));
    }
  }
  return codes;
}

void openPickTable(const PickCase& c) {
  switch (c.from) {
    case PickTable::Own:
      // An own table is opened in a free work area, and its bags are attached in array order with
      // empty slots skipped.
      db::selectFree();
      db::use(c.table);
      for (std::string_view bag : c.bags)
        if (!bag.empty()) db::setIndex(bag);
      break;
    case PickTable::Host:
      db::selectAlias(c.table);
      break;
    case PickTable::Current:
      break;
  }
  // Order comes before seek so the seek searches the order just set; goTop runs before seek, so
  // when both are set the seek decides the final position.
  if (!c.order.empty()) db::setOrder(c.order);
  if (!c.filter.empty()) db::setFilter(c.filter);
  if (c.top) db::goTop();
  if (!c.seek.empty()) db::seek(xb::Expr::compile(c.seek).eval());
}

namespace {
// Runs whether or not a record was chosen. The area is reselected only when some work area holds
// selectAfter, so a missing alias leaves the current area alone.
void afterwards(const PickCase& c) {
  if (!c.orderAfter.empty()) db::setOrder(c.orderAfter);
  if (c.tone) con::tone(kToneHz, 1);
  if (c.from == PickTable::Own) db::close();
  if (!c.selectAfter.empty() && db::areaOf(c.selectAfter)) db::selectAlias(c.selectAfter);
}
}  // namespace

bool pickCaseMatches(const PickCase& c, std::string_view name, std::string_view tag) {
  const bool exact = xb::rt().set.exact;
  // A tag match needs both tags non-empty, so an empty tag never matches a case that has no tag.
  if (!tag.empty() && !c.tag.empty() && xb::textEquals(tag, c.tag, exact)) return true;
  if (name.empty()) return false;
  std::string_view rest = c.fields;
  // Example: fields "DEPTO2, DEP1" and name "DEP1": the second piece is trimmed to "DEP1" and
  // matches. An empty piece, as in "A,,B", is skipped.
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view one = xb::alltrimView(rest.substr(0, comma));
    if (!one.empty() && xb::textEquals(name, one, exact)) return true;
    // After the last comma find gives npos, which empties rest and ends the loop.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return false;
}

bool pickList(const PickCase& c, const PickOptions& opt) {
  openPickTable(c);
  return browsePickTable(c, opt);
}

bool browsePickTable(const PickCase& c, const PickOptions& opt) {
  bool chosen = false;
  {
    // The inner block ends before the return, so the screen object is gone only after the
    // afterwards steps have run.
    OpenBox screen(wholeScreen());
    con::setColor(opt.colour);
    screen.draw(opt.colour, c.box, !c.singleFrame);
    if (opt.drawn) opt.drawn();
    xb::Memvars& mv = xb::memvars();
    // NADA is read back after the browse; anything that sets it true during the browse makes the
    // list count as not chosen.
    mv.assign("LETRAS", xb::Value::text(""));
    mv.assign("NADA", xb::Value::logical(false));
    // The columns and their headings are also the caller's arrays CAM and CAM2, which the
    // routines hot keys run during the browse read.
    const std::vector<std::string> columns = texts(c.columns), headings = texts(c.headings);
    mv.assign("CAM", textArray(columns));
    // CAM2 is assigned only when the case has headings; otherwise it keeps whatever it held
    // before.
    if (!headings.empty()) mv.assign("CAM2", textArray(headings));
    // The browse fills the box one row and one column inside each edge: box {9, 19, 21, 61}
    // browses rows 10 to 20 and columns 20 to 60.
    xb::ui::dbedit(c.box.top + 1, c.box.left + 1, c.box.bottom - 1, c.box.right - 1, columns,
                   opt.udf, headings, opt.browse);
    chosen = !HostVar("NADA").isTrue();
    if (chosen || c.evenOnEsc) {
      // The assignments run before the keys are built, so key expressions see the record as the
      // assignments left it.
      if (!c.sets.empty()) xb::Expr::compile(c.sets).eval();
      const std::vector<int> codes = typedKeys(c.keys);
      if (!codes.empty()) con::stuff(codes);
    }
    afterwards(c);
  }
  return chosen;
}

// Collects the texts in this order: filter, seek, sets, then the columns, then the key
// expressions. Headings, order and orderAfter are not included.
std::vector<std::string_view> expressionsOf(const PickCase& c) {
  std::vector<std::string_view> out;
  for (std::string_view t : {c.filter, c.seek, c.sets})
    if (!t.empty()) out.push_back(t);
  for (std::string_view t : c.columns)
    if (!t.empty()) out.push_back(t);
  for (const TypedKey& k : c.keys)
    if (!k.expr.empty()) out.push_back(k.expr);
  return out;
}

}  // namespace tolvo
