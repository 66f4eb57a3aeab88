#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <functional>

#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/platform/commandline.h"
#include "xbase/platform/platform.h"

extern char** environ;

namespace xb {
namespace sys {
namespace {

// Waits for the child PID and returns its exit status; -1 when it did not exit normally.
// KEEP_GOING, when given, is asked about every tenth of a second (the wait itself sleeps on
// the child's end, so an early end is seen at once); false kills the child.
int waitFor(pid_t pid, const std::function<bool()>& keepGoing) {
  int status = 0;
  if (!keepGoing) {
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool stopped = false;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      if (ended >= 0) ::close(ended);
      return -1;
    }
    if (r == 0 && !stopped && !keepGoing()) {
      ::kill(pid, SIGKILL);
      stopped = true;
    }
    pollfd p{ended, POLLIN, 0};
    ::poll(ended >= 0 ? &p : nullptr, ended >= 0 ? 1 : 0, 100);
  }
  if (ended >= 0) ::close(ended);
  return !stopped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts ARGV and, when WAIT, waits for it. Returns the exit status, 0 when not waited,
// -1 when it could not be started or did not exit normally. QUIET: input and output on
// the null device; INPUT: a file the program reads as its standard input; OUTPUT: a new
// file that takes its standard output; KEEP_GOING: see waitFor.
int spawn(const std::vector<std::string>& argv, bool wait, bool quiet = false,
          const std::string& input = {}, const std::string& output = {},
          const std::function<bool()>& keepGoing = {}) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (quiet) {
    // A detached program must neither read the keys of the screen nor write over it.
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (!input.empty()) posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  if (!output.empty())
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  if (!wait) return 0;
  return waitFor(pid, keepGoing);
}

// Starts ARGV detached: it runs on its own (no child left to reap, its input and output
// on the null device) and is not waited for. False when it could not be started: the
// program's exec failure comes back through a pipe that a successful exec closes.
bool startDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (pid == 0) {
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 127 : 0);
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    ::execvp(args[0], args.data());
    int err = errno;
    ssize_t ignored = ::write(report[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

bool onPath(const char* prog) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string p(path);
  size_t start = 0;
  while (start <= p.size()) {
    size_t colon = p.find(':', start);
    std::string dir = p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty() && access((dir + "/" + prog).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return false;
}

class SystemInterpreter : public CommandInterpreter {
 public:
  // The system runs command lines through the interpreter that COMSPEC names, with "/c";
  // without COMSPEC this machine's shell takes them.
  int run(const std::string& cmd) override {
    const char* comspec = std::getenv("COMSPEC");
    if (comspec && *comspec) return spawn({comspec, "/c", cmd}, true);
    return spawn({"/bin/sh", "-c", cmd}, true);
  }
};

class SystemPrograms : public ProgramRunner {
 public:
  int exec(const std::vector<std::string>& argv, const RunHow& how) override {
    return spawn(argv, true, how.quiet, {}, how.output, how.keepGoing);
  }
};

// The desktop's "open": addresses and documents go to xdg-open as one argument; a program
// is started with its parameters split into arguments. Neither goes through a shell and
// neither is waited for.
class SystemShell : public Shell {
 public:
  bool open(const std::string& target, const std::string& params) override {
    if (target.empty()) return false;
    struct stat st {};
    bool document = target.find("://") != std::string::npos ||
                    (xb::files().target(target, st) == 0 && S_ISREG(st.st_mode) && access(target.c_str(), X_OK) != 0);
    if (document && params.empty()) return onPath("xdg-open") && startDetached({"xdg-open", target});
    std::vector<std::string> argv{target};
    for (auto& a : commandWords(params)) argv.push_back(std::move(a));
    return startDetached(argv);
  }
};

class SystemSpool : public PrinterSpool {
 public:
  explicit SystemSpool(std::string target) : target_(std::move(target)) {}
  bool print(const std::string& file) override {
    if (!target_.empty() && target_[0] == '|') {
      // The setting is the command (running it is the job); the job reaches it as its
      // standard input, so the file's name never becomes part of the command text.
      return spawn({"/bin/sh", "-c", target_.substr(1)}, true, false, file) == 0;
    }
    // The job is added to the printer file; neither is reached through a link, nor waited
    // on (files.h).
    Files& fs = xb::files();
    FileHandle in(fs), out(fs);
    if (fs.openRead(file, *in.out()) != 0 || fs.openAppend(target_, *out.out()) != 0) return false;
    std::vector<char> buf(size_t(1) << 16);
    for (int64_t at = 0;;) {
      size_t got = 0;
      if (fs.readAt(in.fd(), at, buf.data(), buf.size(), got) != 0) return false;
      if (got == 0) break;
      if (fs.writeAt(out.fd(), -1, buf.data(), got) != 0) return false;
      at += int64_t(got);
    }
    return out.close() == 0;
  }

 private:
  std::string target_;
};

class SystemClipboard : public Clipboard {
 public:
  void set(const std::string& cp850) override {
    text_ = cp850;
    if (!std::getenv("DISPLAY") || !onPath("xclip")) return;
    if (FILE* p = popen("xclip -selection clipboard -i 2>/dev/null", "w")) {
      std::string u = utf8FromCp850(cp850);
      std::fwrite(u.data(), 1, u.size(), p);
      pclose(p);
    }
  }
  std::string get() override {
    if (std::getenv("DISPLAY") && onPath("xclip")) {
      if (FILE* p = popen("xclip -selection clipboard -o 2>/dev/null", "r")) {
        std::string u;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) u.append(buf, n);
        if (pclose(p) == 0) return cp850(u);
      }
    }
    return text_;
  }

 private:
  std::string text_;
};

// Text terminals have no font of their own to change.
class TerminalFont : public ConsoleFont {
 public:
  bool isGui() const override { return false; }
  std::optional<FontSize> size() override { return std::nullopt; }
  bool resize(FontSize) override { return false; }
};

class SystemClock : public Clock {
 public:
  double secondsOfDay() override {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + static_cast<double>(ms.count()) / 1000.0;
  }
  void sleep(double seconds) override {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
};

}  // namespace

std::unique_ptr<CommandInterpreter> systemInterpreter() { return std::make_unique<SystemInterpreter>(); }
std::unique_ptr<ProgramRunner> systemPrograms() { return std::make_unique<SystemPrograms>(); }
std::unique_ptr<Shell> systemShell() { return std::make_unique<SystemShell>(); }
std::unique_ptr<PrinterSpool> systemSpool(const std::string& spool) {
  std::string target = spool;
  if (target.empty()) {
    const char* env = std::getenv("XB_PRINTER");
    target = env && *env ? env : "|lp";
  }
  return std::make_unique<SystemSpool>(target);
}
std::unique_ptr<Clipboard> systemClipboard() { return std::make_unique<SystemClipboard>(); }
std::unique_ptr<ConsoleFont> systemFont() { return std::make_unique<TerminalFont>(); }
std::unique_ptr<Clock> systemClock() { return std::make_unique<SystemClock>(); }

void ManualClock::sleep(double seconds) {
  sleeps.push_back(seconds);
  if (seconds > 0) {
    now += seconds;
    if (now >= 86400) now -= 86400;  // past midnight
  }
  if (onSleep) onSleep();
}

// ---- recorder

int Recorder::run(const std::string& cmd) {
  commands.push_back(cmd);
  return nextExit_ < exitCodes.size() ? exitCodes[nextExit_++] : 0;
}

int Recorder::exec(const std::vector<std::string>& argv, const RunHow& how) {
  programs.push_back(argv);
  programsQuiet.push_back(how.quiet);
  const int exit = nextProgramExit_ < programExits.size() ? programExits[nextProgramExit_++] : 0;
  if (!how.output.empty()) {
    // As the real runner: a new file takes the program's output, and one that cannot be
    // made, or written, is a program that did not run.
    const std::string text = nextProgramOutput_ < programOutputs.size() ? programOutputs[nextProgramOutput_++] : "";
    Files& fs = xb::files();
    FileHandle out(fs);
    if (fs.createNew(how.output, *out.out()) != 0 || fs.writeAt(out.fd(), 0, text.data(), text.size()) != 0 ||
        out.close() != 0)
      return -1;
  }
  return exit;
}

bool Recorder::open(const std::string& target, const std::string& params) {
  opens.push_back(params.empty() ? target : target + " " + params);
  return openResult;
}

bool Recorder::print(const std::string& file) {
  std::string job;
  readWhole(xb::files(), file, kMaxTextLength, job);  // what reached the spool, or nothing
  printed.push_back(std::move(job));
  return printResult;
}

std::optional<FontSize> Recorder::size() {
  if (!gui) return std::nullopt;
  return font;
}

bool Recorder::resize(FontSize f) {
  fontSets.push_back(f);
  if (!gui || f.height < minHeight || f.height > maxHeight) return false;
  font = f;
  return true;
}

}  // namespace sys

Platform::Platform()
    : interp_(sys::systemInterpreter()),
      programs_(sys::systemPrograms()),
      shell_(sys::systemShell()),
      spool_(sys::systemSpool()),
      clip_(sys::systemClipboard()),
      font_(sys::systemFont()),
      clock_(sys::systemClock()),
      files_(std::shared_ptr<void>(), &sys::systemFiles()) {}

std::shared_ptr<sys::Recorder> Platform::useRecorder() {
  auto r = std::make_shared<sys::Recorder>();
  interp_ = r;
  programs_ = r;
  shell_ = r;
  spool_ = r;
  clip_ = r;
  font_ = r;
  return r;
}

Platform& platform() {
  auto& slot = rt().platform;
  if (!slot) slot = std::make_shared<Platform>();
  return *slot;
}

sys::Files& files() { return platform().files(); }

}  // namespace xb
