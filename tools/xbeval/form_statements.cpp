// The dot prompt's screen-form statements: @ SAY/GET with READ and CLEAR GETS, SET KEY,
// and PRESS, which types keys at the next screens that wait.
#include <cmath>

#include "tools/xbeval/key_queue.h"
#include "tools/xbeval/parse.h"
#include "tools/xbeval/prompt.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/core/transform.h"
#include "xbase/expr/functions.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"
#include "xbase/ui/read.h"

namespace xbeval {
namespace {

int coordinate(std::string_view text) {
  xb::Value v = evalArg(text, "@");
  if (!v.isNumber() || !(std::fabs(v.num) < 1e6)) throw xb::argError(1099, "@");
  return static_cast<int>(v.num);
}

std::string pictureArg(std::string_view text) {
  xb::Value v = evalArg(text, "@");
  if (!v.isText()) throw xb::argError(1099, "PICTURE");
  return v.str;
}

// What a GET edits: a memory variable, else a field of the current work area (written back
// as REPLACE writes it: a shared table wants the record lock).
xb::ui::GetVar getTarget(std::string_view name) {
  const std::string n = xb::upper(xb::alltrimView(name));
  if (n.empty()) throw xb::syntaxError("GET");
  if (xb::memvars().find(n)) return xb::ui::memvarRef(n);
  if (xb::area().used() && xb::area().fieldPos(n) > 0)
    return {n, [n] { return xb::area().get(n); }, [n](const xb::Value& v) { xb::area().put(n, v); }};
  throw xb::noVariable(n);
}

// @ <row>, <col> [SAY <expr> [PICTURE <pic>]] [GET <var> [PICTURE <pic>] [VALID <cond>]
// [WHEN <cond>]]: a GET after a SAY stands one column after the text.
std::string at(std::string_view rest) {
  std::vector<Clause> cl = splitClauses(rest, {"SAY", "GET", "PICTURE", "VALID", "WHEN"});
  std::vector<std::string> rc = splitTopLevel(cl[0].text, ',');
  if (rc.size() != 2 || cl.size() < 2) throw xb::syntaxError("@");
  int row = coordinate(rc[0]), col = coordinate(rc[1]);
  struct Part {
    std::string what, picture, valid, when;
  } say, get;
  Part* current = nullptr;
  for (size_t i = 1; i < cl.size(); ++i) {
    const Clause& c = cl[i];
    if (c.text.empty()) throw xb::syntaxError("@");
    if (c.keyword == "SAY" || c.keyword == "GET") {
      current = c.keyword == "SAY" ? &say : &get;
      if (!current->what.empty() || (c.keyword == "SAY" && !get.what.empty())) throw xb::syntaxError("@");
      current->what = c.text;
    } else if (!current || (current == &say && c.keyword != "PICTURE")) {
      throw xb::syntaxError("@");
    } else {
      std::string& slot = c.keyword == "PICTURE" ? current->picture
                          : c.keyword == "VALID" ? current->valid : current->when;
      if (!slot.empty()) throw xb::syntaxError("@");
      slot = c.text;
    }
  }
  xb::Console& con = xb::console();
  if (!say.what.empty()) {
    xb::Value v = evalArg(say.what, "SAY");
    const xb::Settings& set = xb::rt().set;
    con.say(row, col, say.picture.empty() ? xb::plainText(v, set)
                                          : xb::transform(v, pictureArg(say.picture), set));
    row = con.row();
    col = con.col() + 1;
  }
  if (!get.what.empty()) {
    xb::ui::get(row, col, getTarget(get.what), get.picture.empty() ? "" : pictureArg(get.picture),
                xb::ui::Condition(std::string_view(get.valid)),
                xb::ui::Condition(std::string_view(get.when)));
  }
  return {};
}

// READ [SAVE]
std::string read(std::string_view rest) {
  std::string_view r = xb::alltrimView(rest);
  if (!r.empty() && !keywordIs(r, "SAVE")) throw xb::syntaxError("READ");
  xb::ui::ReadOptions opt;
  opt.save = !r.empty();
  xb::ui::read(opt);
  return {};
}

std::string clearGets(std::string_view rest) {
  if (!xb::alltrimView(rest).empty()) throw xb::syntaxError("CLEAR GETS");
  xb::ui::clearGets();
  return {};
}

// SET KEY <n> TO [<routine>]: binds the key to the routine by name (it must exist), or
// frees it.
std::string setKey(std::string_view rest) {
  std::vector<Clause> cl = splitClauses(rest, {"TO"});
  if (cl.size() != 2) throw xb::syntaxError("SET KEY");
  xb::Value k = evalArg(cl[0].text, "SET KEY");
  if (!k.isNumber()) throw xb::argError(1099, "SET KEY");
  const int code = static_cast<int>(k.num);
  xb::term::Keyboard& keys = xb::console().keys();
  if (cl[1].text.empty()) {
    keys.setKey(code, {});
    return {};
  }
  std::string name = xb::upper(nameArg(cl[1].text, "SET KEY"));
  if (name.size() > 2 && name.substr(name.size() - 2) == "()") name.resize(name.size() - 2);
  if (!xb::functions().find(name)) throw xb::undefinedFunction(name);
  keys.setKey(code, xb::term::HotKey::routine(name));
  return {};
}

// PRESS <key>[, <key> ...]: see pressItems().
std::string press(std::string_view rest) {
  for (const KeyQueue::Item& item : pressItems(rest)) keyQueue().add(item);
  return {};
}

}  // namespace

void addStatements(Evaluator& ev) {
  addTableStatements(ev);
  addConsoleStatements(ev);
  addFormStatements(ev);
}

void addFormStatements(Evaluator& ev) {
  ev.add({{"@"}, at});
  ev.add({{"READ"}, read});
  ev.add({{"CLEAR", "GETS"}, clearGets});
  ev.add({{"SET", "KEY"}, setKey});
  // A routine that stops on an error (a look-up whose table is missing) has released or
  // rebound hot keys it meant to put back: they are as they were before the line.
  ev.keepOnFailure([] {
    return [keys = xb::console().keys().saveSetKeys()] { xb::console().keys().restSetKeys(keys); };
  });
  ev.add({{"PRESS"}, press});
}

}  // namespace xbeval
