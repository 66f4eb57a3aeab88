#include "tolvo/base/consola.h"

#include <algorithm>
#include <string>

#include "tolvo/base/box.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/platform.h"
#include "xbase/platform/callstack.h"
#include "xbase/platform/platform.h"

namespace tolvo {

namespace {
constexpr double kSecondsPerDay = 86400;
}  // namespace

int PUTLOGTXT(std::string AR3, std::string LI3) {
  XB_ROUTINE("PUTLOGTXT");
  // The suite's rule: a log line that cannot be written is not reported. The file layer
  // still refuses a link planted under the log's name (files.h).
  xb::sys::Files& fs = xb::files();
  xb::sys::FileHandle out(fs);
  if (fs.openAppend(AR3, *out.out()) != 0) return 0;
  const std::string line = "\r\n" + LI3;
  fs.writeAt(out.fd(), -1, line.data(), line.size());
  return 0;
}

bool RUN2(std::string QR) {
  XB_ROUTINE("RUN2");
  int rc;
  {
    const SavedScreen screen;
    // The platform's interpreter is the one COMSPEC names ("%COMSPEC% /c QR"); the suite's
    // own lines ("start", "7z e", "del") run as programs with argument lists.
    rc = plat::run(QR);
  }
  // A program that failed or was not found is reported, not passed off as done.
  return rc == 0;
}

void PAUSA(double CUANTO) {
  XB_ROUTINE("PAUSA");
  const double start = plat::secondsOfDay();
  for (;;) {
    double now = plat::secondsOfDay();
    if (now < start) now += kSecondsPerDay;  // the pause spans midnight
    const double left = CUANTO - (now - start);
    if (left < 0) return;
    plat::sleepSeconds(std::min(left + 0.001, 0.05));
  }
}

}  // namespace tolvo
