#include "tolvo/base/bind/platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/platform/callstack.h"
#include "xbase/platform/platform.h"
#include "xbase/term/console.h"

namespace tolvo::plat {

xb::CallStack callStack(int skip) {
  xb::CallStack frames = xb::callStack();
  frames.erase(frames.begin(), frames.begin() + std::min<std::size_t>(std::max(skip, 0), frames.size()));
  return frames;
}

namespace {
std::tm localNow() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::string hhmmss(const std::tm& tm) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}
}  // namespace

std::string timeOfDay() { return hhmmss(localNow()); }

double secondsOfDay() { return xb::platform().clock().secondsOfDay(); }

void sleepSeconds(double s) { xb::platform().clock().sleep(s); }

int run(std::string_view commandLine) {
  // The console hands the terminal over while the command runs; the platform carries out
  // the suite's own Windows lines, its interpreter takes the rest (%COMSPEC% /c, or the
  // shell on this machine).
  return xb::console().run(std::string(commandLine));
}

std::string env(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  return v ? v : "";
}

void closeAlternate() {
  xb::Console& c = xb::console();
  c.setAlternate(false);
  c.setAlternateFile("");
}

void deviceToScreen() { xb::console().setDevice(xb::term::Device::Screen); }

ProgramFile programFile() {
  ProgramFile f;
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) f.path.assign(buf, static_cast<std::size_t>(n));
  struct stat st {};
  if (!f.path.empty() && stat(f.path.c_str(), &st) == 0) {
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    f.date = xb::julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    f.time = hhmmss(tm);
  }
  return f;
}

// The mark of a program that is ending is kept with the runtime, so that a fresh one (each
// test) starts without it.
void endProgram(int code) {
  xb::rt().ending = true;
  throw ProgramEnd{code};
}

bool ending() { return xb::rt().ending; }

}  // namespace tolvo::plat
