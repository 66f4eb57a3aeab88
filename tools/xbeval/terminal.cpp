// The dot prompt at a terminal, as the engine's own behaves: the "." prompt stands on the
// last row of the screen, values and errors scroll up above it as console lines, and a
// routine that draws or waits for a key takes the whole terminal (ncursesw) until it
// returns; its screen then stays, and the prompt comes back below it. Lines are read in
// line mode through libedit, with the history kept in ~/.xbeval_history.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <editline/readline.h>

#include "tolvo/base/bind/platform.h"
#include "tools/xbeval/key_queue.h"
#include "tools/xbeval/prompt.h"
#include "xbase/core/stop.h"
#include "xbase/core/text.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace xbeval {
namespace {

constexpr int kHistoryLines = 500;

// The real terminal, with the keys PRESS queued typed ahead of the keyboard's.
class TerminalBackend : public xb::term::Backend {
 public:
  explicit TerminalBackend(std::unique_ptr<xb::term::Backend> tty) : tty_(std::move(tty)) {}
  std::string_view kind() const override { return tty_->kind(); }
  std::string description() const override { return tty_->description(); }
  void present(const xb::term::Screen& s) override {
    if (!prompting) tty_->present(s);
  }
  bool setMode(int rows, int cols) override { return tty_->setMode(rows, cols); }
  std::optional<int> readEvent(int timeoutMs) override {
    if (timeoutMs != 0)
      if (std::optional<int> k = keyQueue().next(xb::console().screen())) return k;
    return tty_->readEvent(timeoutMs);
  }
  int mouseRow() const override { return tty_->mouseRow(); }
  int mouseCol() const override { return tty_->mouseCol(); }
  void tone(double freq, double ticks) override { tty_->tone(freq, ticks); }
  void shutdown() override { tty_->shutdown(); }
  void suspend() override { tty_->suspend(); }
  void resume() override { tty_->resume(); }
  void release(const xb::term::Screen& s) override { tty_->release(s); }

  // The prompt writes its own lines into the screen: they reach the terminal when it is
  // released, not through the full-screen mode.
  bool prompting = false;

 private:
  std::unique_ptr<xb::term::Backend> tty_;
};

// Tabs to the next multiple of 8, as the terminal shows a tab.
std::string expandTabs(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\t') out.append(8 - out.size() % 8, ' ');
    else out += c;
  }
  return out;
}

// TEXT's lines as console lines at the foot of the screen, scrolling it up.
void printLines(xb::Console& con, std::string_view text) {
  size_t from = 0;
  for (;;) {
    const size_t nl = text.find('\n', from);
    con.qout(expandTabs(text.substr(from, nl == std::string_view::npos ? nl : nl - from)));
    if (nl == std::string_view::npos) break;
    from = nl + 1;
  }
}

std::string historyFile() {
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + "/.xbeval_history" : std::string();
}

}  // namespace

int runAtTerminal() {
  std::unique_ptr<xb::term::Backend> tty = xb::term::makeTtyBackend();
  if (!tty) return 1;
  auto owned = std::make_unique<TerminalBackend>(std::move(tty));
  TerminalBackend& term = *owned;
  startSession(std::move(owned));
  Evaluator ev;
  addStatements(ev);
  ev.show(Shown::Bytes);
  std::vector<std::string> snaps;
  keyQueue().print = [&snaps](const std::string& s) { snaps.push_back(s); };
  keyQueue().shown = Shown::Bytes;

  xb::Console& con = xb::console();
  term.prompting = true;
  con.cls();
  con.setPos(con.maxRow(), 0);
  // libedit edits only when it finds the terminal echoing, as it is in line mode.
  term.release(con.screen());
  const std::string history = historyFile();
  using_history();
  stifle_history(kHistoryLines);
  // Tab types a tab (no file-name completion).
  rl_initialize();
  rl_parse_and_bind("bind ^I ed-insert");
  if (!history.empty()) read_history(history.c_str());

  int status = 0;
  for (;;) {
    term.prompting = true;
    term.release(con.screen());
    char* raw = readline(". ");
    if (!raw) break;  // Ctrl+D
    const std::string typed = raw;
    std::free(raw);
    if (!xb::alltrimView(typed).empty()) {
      add_history(typed.c_str());
      if (!history.empty()) write_history(history.c_str());
    }
    // What the terminal typed is UTF-8; the runtime's texts are code page 850.
    const std::string line = xb::cp850(typed);
    con.qqout(". " + line);
    term.prompting = false;
    snaps.clear();
    std::string out;
    try {
      out = ev.line(line);
    } catch (const tolvo::plat::ProgramEnd& end) {
      // A routine ended the program (Alt+C, the network alarm): so does the session.
      status = end.code;
      break;
    } catch (const xb::StopRequest& stop) {
      // Ctrl+C in a routine's screen, or the terminal gone: the session ends with the stop's
      // status, its tables closed.
      xb::closeAll();
      con.close();
      std::fprintf(stderr, "\nxbeval: %s\n", stop.why.c_str());
      return stop.status;
    }
    term.prompting = true;
    con.setPos(con.maxRow(), 0);
    for (const std::string& s : snaps) printLines(con, s);
    if (!out.empty()) printLines(con, out);
    con.qout();
  }
  term.prompting = true;
  con.close();
  std::fputs("\n", stdout);
  return status;
}

}  // namespace xbeval
