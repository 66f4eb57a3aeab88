// The one runtime context: the engine's global switches and the state of each layer.
// Everything mutable that the engine keeps globally lives here, reached through rt().
// Tests get a fresh one per test (resetRuntime()).
#pragma once
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>

namespace xb {

enum class DateFormat : uint8_t { American, British, French, Ansi, German, Italian, Japan, Usa };

struct Settings {
  bool exact = false;       // SET EXACT
  bool softseek = false;    // SET SOFTSEEK
  bool deleted = false;     // SET DELETED (true hides deleted records)
  bool exclusive = true;    // SET EXCLUSIVE (engine default ON)
  bool autopen = true;      // SET AUTOPEN
  bool confirm = false;     // SET CONFIRM
  bool escape = true;       // SET ESCAPE
  bool readexit = false;    // SET READEXIT
  bool insert = false;      // SET INSERT
  bool century = false;     // SET CENTURY
  bool hardcommit = true;   // SET HARDCOMMIT
  bool bell = false;        // SET BELL
  bool console = true;      // SET CONSOLE
  bool eof = true;          // SET EOF (0x1A after delimited/SDF copies)
  int epoch = 1900;         // SET EPOCH
  int decimals = 2;         // SET DECIMALS
  int eventmask = 128;      // SET EVENTMASK (keyboard only)
  DateFormat dateFormat = DateFormat::American;
  std::string eol = "\r\n"; // newline of console lines and text copies (the system's target is CR LF)
  std::string defaultDir;   // SET DEFAULT / working directory for bare names ("" = cwd)
};

// Per-layer state, defined by the layer that owns it (forward declared here so that the
// core knows nothing of tables or screens). Each layer creates its slot on first use.
class Memvars;        // expr/memvar.h
class FunctionTable;  // expr/functions.h
class WorkAreas;      // table/workarea.h
class Console;        // term/console.h
class UiState;        // ui/read.h
class Platform;       // platform/platform.h

struct Runtime {
  // The first failure a guard met while ending its scope (deferFailure in error.h). First,
  // so that it outlives the layers below, whose guards may still keep one as they go.
  std::exception_ptr deferred;
  Settings set;
  bool netErr = false;  // NETERR()
  std::shared_ptr<Memvars> memvars;
  std::shared_ptr<FunctionTable> functions;
  std::shared_ptr<WorkAreas> areas;
  std::shared_ptr<Console> console;
  std::shared_ptr<UiState> ui;
  std::shared_ptr<Platform> platform;
  bool ending = false;  // the program is ending (QUIT): kept here so a fresh runtime starts without it
};

namespace detail {
extern Runtime* currentRuntime;  // set once the runtime exists
Runtime& makeRuntime();
}  // namespace detail

// The runtime; inline because the table and expression layers ask for it on every step.
inline Runtime& rt() {
  Runtime* r = detail::currentRuntime;
  return r ? *r : detail::makeRuntime();
}
// Replaces the runtime with a fresh one (closes tables, drops variables); for tests.
void resetRuntime();

// A number that changes with every resetRuntime() (and whenever the expression layer's
// view of the work areas is replaced): compiled expressions drop cached bindings when it moves.
uint64_t bindingEpoch();
void bumpBindingEpoch();

}  // namespace xb
