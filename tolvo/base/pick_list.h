// Pick lists as data: each case of an F1 look-up is one row of constants (the table and how it
// is reached, its bags and order, where the list starts, the columns, the box, the keys typed
// back into the entry field and what is done afterwards), run by one routine that opens,
// draws, browses, types and restores. Forty cases then differ in data, not in copies of
// code, and a test can walk the table. A case is declared as
//
//   using namespace pick;
//   constexpr PickCase kDepto{
//       .fields = "DEPTO2,DEP1,DEP2", .table = "deptos", .bags = {"desdepto"},
//       .columns = {"DESDEPTO", "CODEPTO", "IVA"}, .box = {9, 19, 21, 61},
//       .keys = {Left * 3, Del * 3, typed("str(CODEPTO,4)")}};
//   ...
//   pickList(kDepto, {.colour = intenso + "," + reverso, .udf = ...});
//
// A case whose set-up depends on the moment (columns by the key that started the look-up)
// copies its constant and changes the copy before running it.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tolvo/base/box.h"
#include "xbase/term/keys.h"
#include "xbase/ui/dbedit.h"

namespace tolvo {

// A key typed back: a key code (repeated), or the text of an expression over the chosen
// record, typed character by character.
struct TypedKey {
  int code = 0;
  int times = 1;
  std::string_view expr{};
  constexpr TypedKey operator*(int n) const { return {code, n, expr}; }
  constexpr bool empty() const { return code == 0 && expr.empty(); }
};

namespace pick {
// The editing keys of the Get system, as their key codes.
constexpr TypedKey Home{xb::key::Home, 1, {}}, End{xb::key::End, 1, {}}, Del{xb::key::Del, 1, {}},
    BS{xb::key::BS, 1, {}}, Left{xb::key::Left, 1, {}}, CtrlLeft{xb::key::CtrlLeft, 1, {}},
    Enter{xb::key::Enter, 1, {}};
constexpr TypedKey typed(std::string_view expr) { return {0, 1, expr}; }
}  // namespace pick

// Where the case's table comes from.
enum class PickTable : uint8_t {
  Own,      // opened by the case in the lowest free work area, closed afterwards
  Host,     // the host's work area of that alias, selected and left open
  Current,  // the work area the host left current, left open
};

struct PickCase {
  std::string_view fields{};  // entry fields that choose the case, separated by commas
  std::string_view tag{};     // tag of a direct call
  std::string_view table{};   // file name (own) or alias (host's); "" for the current area
  PickTable from = PickTable::Own;
  std::array<std::string_view, 3> bags{};  // attached in this order
  std::string_view order{};   // order number or tag name; "" = the first order of the first bag
  std::string_view filter{};  // expression text
  std::string_view seek{};    // expression text: its value sought before the browse
  bool top = false;         // to the first record before the browse
  std::array<std::string_view, 13> columns{};   // column texts: fields or expressions
  std::array<std::string_view, 13> headings{};  // replace the column texts as headings
  Box box{};
  bool singleFrame = false;  // double-line frame unless set
  std::array<TypedKey, 10> keys{};  // typed back when a record is chosen
  std::string_view sets{};     // expression text run on the chosen record (assignments)
  bool evenOnEsc = false;    // keys and assignments also when the list ends without a choice
  std::string_view orderAfter{};   // order made controlling afterwards
  bool tone = false;             // 3000 Hz for one tick afterwards
  std::string_view selectAfter{};  // alias selected afterwards when a work area has it
};

struct PickOptions {
  std::string colour{};               // standard and highlight colours of the list
  xb::ui::DbeditUserFunction udf;   // the browse's user function
  xb::ui::DbeditOptions browse;     // routine and line the hot keys receive
  std::function<void()> drawn;       // after the box is drawn, before the browse (titles)
};

// True when the case is chosen by the entry field NAME (compared by the comparison rule in
// force, so "FILTRO" chooses "FILTRO1" while exact comparison is off) or by the tag TAG.
bool pickCaseMatches(const PickCase& c, std::string_view name, std::string_view tag);

// Runs one case: table set up, whole screen saved, box drawn, LETRAS emptied and NADA set
// false, the caller's CAM (and CAM2, where the case has headings) filled with the column
// texts, the browse, then (when NADA stays false, or always for a case that acts after Esc)
// the assignments and the keys typed into the keyboard buffer, the afterwards, screen and
// colour back. True when a record was chosen.
bool pickList(const PickCase& c, const PickOptions& opt);

// The two halves of pickList, for a case that moves in its table before the list (a search
// with a message of its own): the table reached, ordered, filtered and positioned as the
// case says; then the list over the table as it stands, and what follows it.
void openPickTable(const PickCase& c);
bool browsePickTable(const PickCase& c, const PickOptions& opt);

// The key codes KEYS type on the current record, up to the first empty one.
std::vector<int> typedKeys(std::span<const TypedKey> keys);

// The expression texts of a case (filter, seek, columns, keys, assignments), for the tests
// that walk the cases.
std::vector<std::string_view> expressionsOf(const PickCase& c);

// A table of cases under its name, for the tests that walk them.
struct PickTableEntry {
  std::string_view name{};
  std::span<const PickCase> cases;
};

}  // namespace tolvo
