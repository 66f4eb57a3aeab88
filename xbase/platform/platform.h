// Services of the operating system that the suite uses, each behind an interface so that
// tests can put a recording double in their place:
//   command interpreter  - run a command line and wait ($COMSPEC /c cmd, else /bin/sh -c)
//   programs             - run a program with its arguments as a list, without a shell
//   shell open           - the desktop's "open" of a document or address (xdg-open)
//   printer spool        - where printed files go (a command fed the file, or a file)
//   clipboard            - text for other programs (kept in process; xclip when present)
//   console font         - font size in pixels, only on a GUI terminal
//   clock                - the time of day and the pauses the programs take
//   files                - the file system (files.h), the one way the suite reaches it
// The Platform object lives in rt().platform; reach it through xb::platform().
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xbase/platform/files.h"

namespace xb {

namespace sys {

class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;
  // Runs CMD through the interpreter and waits; returns its exit status (-1 when it could
  // not be started or was killed).
  virtual int run(const std::string& cmd) = 0;
};

// How a program is run besides its arguments.
struct RunHow {
  bool quiet = false;       // its input and output on the null device
  std::string output;       // when given: a new file (never an existing one or a link)
                            // that takes its standard output
  // When given: asked about every tenth of a second while the program runs; false stops
  // it there (it is killed, and the run counts as not ended normally).
  std::function<bool()> keepGoing;
};

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs ARGV (ARGV[0] looked for on PATH) with its arguments exactly as given, no shell,
  // and waits. Returns its exit status; -1 when it could not be started (not found), did
  // not end normally or was stopped.
  virtual int exec(const std::vector<std::string>& argv, const RunHow& how) = 0;
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens TARGET (a file, a program or an address) with PARAMS; false when not started
  // (no such program, nothing to open it with). Does not wait. PARAMS is a parameter
  // text, split into arguments at blanks (double quotes group) as a program's start-up
  // code splits it; it never becomes shell text.
  virtual bool open(const std::string& target, const std::string& params = {}) = 0;
};

class PrinterSpool {
 public:
  virtual ~PrinterSpool() = default;
  // Hands the finished print file FILE to the printer; false when that failed.
  virtual bool print(const std::string& file) = 0;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void set(const std::string& cp850) = 0;
  virtual std::string get() = 0;
};

struct FontSize {
  int width = 0;   // pixels
  int height = 0;  // pixels
  bool operator==(const FontSize&) const = default;
};

class ConsoleFont {
 public:
  virtual ~ConsoleFont() = default;
  virtual bool isGui() const = 0;
  // Nothing on a terminal that has no font control.
  virtual std::optional<FontSize> size() = 0;
  // Asks for a size; false when refused (always on a text terminal).
  virtual bool resize(FontSize) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since local midnight, with fractions (SECONDS()).
  virtual double secondsOfDay() = 0;
  // Pauses for SECONDS (nothing when not above 0).
  virtual void sleep(double seconds) = 0;
};

// The real services of this machine.
std::unique_ptr<CommandInterpreter> systemInterpreter();
std::unique_ptr<ProgramRunner> systemPrograms();
std::unique_ptr<Shell> systemShell();
// SPOOL: "|command" feeds the file to the command's standard input (default "|lp");
// anything else is a file the print jobs are appended to. Environment: XB_PRINTER.
std::unique_ptr<PrinterSpool> systemSpool(const std::string& spool = {});
std::unique_ptr<Clipboard> systemClipboard();
std::unique_ptr<ConsoleFont> systemFont();
std::unique_ptr<Clock> systemClock();

// The clock double: its time moves only when the program sleeps, by exactly what it asked,
// so a test sees a pause's rule without waiting for it. Every sleep is kept in order, and
// onSleep, when set, runs after each one (a test acts there on "the program now waits").
class ManualClock : public Clock {
 public:
  explicit ManualClock(double start = 36000) : now(start) {}
  double secondsOfDay() override { return now; }
  void sleep(double seconds) override;

  double now;                      // seconds since midnight; wraps at 86400
  std::vector<double> sleeps;      // every sleep() asked
  std::function<void()> onSleep;
};

// The recording double: remembers every call and answers with the scripted results.
class Recorder : public CommandInterpreter, public ProgramRunner, public Shell,
                 public PrinterSpool, public Clipboard, public ConsoleFont {
 public:
  int run(const std::string& cmd) override;
  int exec(const std::vector<std::string>& argv, const RunHow& how) override;
  bool open(const std::string& target, const std::string& params) override;
  bool print(const std::string& file) override;
  void set(const std::string& text) override { clip = text; clipSets.push_back(text); }
  std::string get() override { return clip; }
  bool isGui() const override { return gui; }
  std::optional<FontSize> size() override;
  bool resize(FontSize f) override;

  std::vector<std::string> commands;              // run()
  std::vector<int> exitCodes;                     // answers of run(), in order (then 0)
  std::vector<std::vector<std::string>> programs; // exec(): each argument list
  std::vector<bool> programsQuiet;                // exec(): its QUIET
  std::vector<int> programExits;                  // answers of exec(), in order (then 0)
  std::vector<std::string> programOutputs;        // what exec() writes to an output it is
                                                  // given, in order (then nothing)
  std::vector<std::string> opens;                 // "target params"
  bool openResult = true;
  std::vector<std::string> printed;               // contents of each file print() got
  bool printResult = true;                        // answer of print()
  std::string clip;
  std::vector<std::string> clipSets;
  bool gui = false;
  FontSize font{8, 16};
  std::vector<FontSize> fontSets;                 // every resize() asked
  int minHeight = 6, maxHeight = 40;              // heights a GUI double accepts

 private:
  size_t nextExit_ = 0;
  size_t nextProgramExit_ = 0;
  size_t nextProgramOutput_ = 0;
};

}  // namespace sys

// rt().platform: the services in use (the real ones unless a test installs others).
class Platform {
 public:
  Platform();
  sys::CommandInterpreter& interpreter() { return *interp_; }
  sys::ProgramRunner& programs() { return *programs_; }
  sys::Shell& shell() { return *shell_; }
  sys::PrinterSpool& spool() { return *spool_; }
  sys::Clipboard& clipboard() { return *clip_; }
  sys::ConsoleFont& font() { return *font_; }
  sys::Clock& clock() { return *clock_; }
  sys::Files& files() { return *files_; }

  void setInterpreter(std::shared_ptr<sys::CommandInterpreter> p) { interp_ = std::move(p); }
  void setPrograms(std::shared_ptr<sys::ProgramRunner> p) { programs_ = std::move(p); }
  void setShell(std::shared_ptr<sys::Shell> p) { shell_ = std::move(p); }
  void setSpool(std::shared_ptr<sys::PrinterSpool> p) { spool_ = std::move(p); }
  void setClipboard(std::shared_ptr<sys::Clipboard> p) { clip_ = std::move(p); }
  void setFont(std::shared_ptr<sys::ConsoleFont> p) { font_ = std::move(p); }
  void setClock(std::shared_ptr<sys::Clock> p) { clock_ = std::move(p); }
  void setFiles(std::shared_ptr<sys::Files> p) { files_ = std::move(p); }
  // Runs a command line of the suite and waits: the Windows lines the suite issues
  // ("start", "7z e", "del", "> nul"; see commandline.h) are carried out here with
  // argument lists, any other line goes to the interpreter. Returns the exit status: 0
  // when all went well, the failing program's status otherwise (-1: not started).
  int command(const std::string& line);

  // Puts one recorder in place of every service but the clock and returns it.
  std::shared_ptr<sys::Recorder> useRecorder();

 private:
  std::shared_ptr<sys::CommandInterpreter> interp_;
  std::shared_ptr<sys::ProgramRunner> programs_;
  std::shared_ptr<sys::Shell> shell_;
  std::shared_ptr<sys::PrinterSpool> spool_;
  std::shared_ptr<sys::Clipboard> clip_;
  std::shared_ptr<sys::ConsoleFont> font_;
  std::shared_ptr<sys::Clock> clock_;
  std::shared_ptr<sys::Files> files_;
};

Platform& platform();
// platform().files(): the file system in use.
sys::Files& files();

}  // namespace xb
