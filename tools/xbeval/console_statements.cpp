// The dot prompt's file and console statements, its MEMOREAD, and the runtime a session
// starts with.

#include "pel2tro2/register.h"
#include "tolvo/base/base.h"
#include "tools/xbeval/key_queue.h"
#include "tools/xbeval/parse.h"
#include "tools/xbeval/prompt.h"
#include "xbase/core/error.h"
#include "xbase/core/text.h"
#include "xbase/expr/functions.h"
#include "xbase/platform/platform.h"
#include "xbase/table/commands.h"
#include "xbase/table/memfile.h"
#include "xbase/table/path.h"
#include "xbase/table/workarea.h"
#include "xbase/term/backend.h"
#include "xbase/term/console.h"
#include "xbase/term/keys.h"
#include "xbase/core/runtime.h"

namespace xbeval {
namespace {

// The end-of-file byte that DOS editors leave at the end of a text file; MEMOREAD drops it.
constexpr char kEofByte = 0x1A;

// COPY FILE <source> TO <target>
std::string copyFile(std::string_view rest) {
  std::vector<std::string> w = clauseWords(rest);
  if (w.size() != 3 || !keywordIs(w[1], "TO")) throw xb::syntaxError("COPY FILE");
  xb::copyFile(nameArg(w[0], "COPY FILE"), nameArg(w[2], "COPY FILE"));
  return {};
}

// ERASE <file>: a file that is not there is no error (FERROR() tells), as in the engine.
std::string erase(std::string_view rest) {
  xb::fileErase(nameArg(rest, "ERASE"));
  return {};
}

// KEYBOARD <text>: empties the keyboard buffer and puts the text's keys in it, for the
// next routine that waits for a key.
std::string keyboard(std::string_view rest) {
  xb::Value v = evalArg(rest, "KEYBOARD");
  if (v.isText()) xb::console().keyboard(v.str);
  else xb::console().keys().clearTypeahead();
  return {};
}

// RESTORE FROM <file> [ADDITIVE]: without ADDITIVE every public and private variable goes
// first (the host programs' variables too), as in the engine.
std::string restoreFrom(std::string_view rest) {
  std::vector<std::string> w = clauseWords(rest);
  if (w.size() < 2 || w.size() > 3 || !keywordIs(w[0], "FROM") || (w.size() == 3 && !keywordIs(w[2], "ADDITIVE")))
    throw xb::syntaxError("RESTORE");
  xb::restoreMemvars(nameArg(w[1], "RESTORE"), w.size() == 3);
  return {};
}

// SCREEN [COLOR]: the console's rows as text, trailing blanks left off; with COLOR each
// row's colour runs too (see screenDump).
std::string screen(std::string_view rest) {
  std::string_view r = xb::alltrimView(rest);
  if (!r.empty() && !keywordIs(r, "COLOR") && !keywordIs(r, "COLOUR")) throw xb::syntaxError("SCREEN");
  return screenDump(xb::console().screen(), !r.empty(), keyQueue().shown);
}

// MEMOREAD(<file>): the whole file as text, "" when it cannot be read.
xb::Value memoread(std::span<xb::Value> a) {
  if (a.empty() || !a[0].isText()) return xb::Value::text("");
  std::string text;
  if (xb::sys::readWhole(xb::files(), xb::path::resolve(xb::alltrimView(a[0].str)), xb::kMaxTextLength, text) != 0)
    return xb::Value::text("");
  if (!text.empty() && text.back() == kEofByte) text.pop_back();
  return xb::Value::text(std::move(text));
}

// Functions a dot-prompt session needs that the runtime may not register itself: the
// runtime's own version wins when it has one.
void registerMissing(std::string_view name, xb::Builtin fn) {
  if (!xb::functions().find(name)) xb::registerFunction(name, std::move(fn));
}

}  // namespace

void addConsoleStatements(Evaluator& ev) {
  ev.add({{"COPY", "FILE"}, copyFile});
  ev.add({{"ERASE"}, erase});
  ev.add({{"KEYBOARD"}, keyboard});
  ev.add({{"SCREEN"}, screen});
  ev.add({{"RESTORE"}, restoreFrom});
}

std::optional<int> SessionBackend::readEvent(int timeoutMs) {
  constexpr int kPollsBeforeEsc = 1000, kMaxEscs = 10000;
  // The keys PRESS queued are typed at a screen that waits; one that only polls gets them
  // when a person would have pressed Esc.
  if (timeoutMs != 0 || polls_ + 1 >= kPollsBeforeEsc) {
    if (std::optional<int> k = keyQueue().next(xb::console().screen())) {
      polls_ = 0;
      return k;
    }
  }
  if (timeoutMs >= 0 && ++polls_ < kPollsBeforeEsc) return std::nullopt;
  polls_ = 0;
  if (++escs_ > kMaxEscs)
    throw xb::noKeyToCome("Esc ignored: a key is awaited that cannot come");
  return xb::key::Esc;
}

SessionBackend& startSession() {
  auto backend = std::make_unique<SessionBackend>();
  SessionBackend& session = *backend;
  startSession(std::move(backend));
  return session;
}

void startSession(std::unique_ptr<xb::term::Backend> backend) {
  xb::rt().console.reset();
  xb::rt().console = std::make_shared<xb::Console>(std::move(backend));
  xb::initTableLayer();
  tolvo::declareHostVars();
  tolvo::host().ARCH_FECHA = "fecha";  // the business-date table the host programs name
  keyQueue().clear();
  keyQueue().print = nullptr;
  keyQueue().shown = Shown::Escaped;
  pel2tro2::registerProgramRoutines();
  registerMissing("MEMOREAD", memoread);
  xb::term::registerKeyFunctions();
  // The keyboard buffer as KEYBOARD left it: INKEY() takes a key without waiting.
  registerMissing("INKEY", [](std::span<xb::Value>) {
    return xb::Value::integer(xb::console().keys().inkey());
  });
  registerMissing("NEXTKEY", [](std::span<xb::Value>) {
    return xb::Value::integer(xb::console().keys().nextKey());
  });
  registerMissing("LASTKEY", [](std::span<xb::Value>) {
    return xb::Value::integer(xb::console().keys().lastKey());
  });
}

}  // namespace xbeval
