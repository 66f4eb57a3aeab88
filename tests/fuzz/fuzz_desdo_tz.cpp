// Fuzz target for the GS1 parser: any bytes as the code a scanner or a person typed. The
// first byte picks the mode (typed or silent) and whether the code field was left blank;
// the rest is the code. Whatever the code, the parser returns true and leaves the host's
// traceability variables with their types and widths (GTIN 14, serial 20, lot 10, expiry a
// date, the code untouched or 60 blanks); anything else, or a crash, is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "tolvo/base/bind/host.h"
#include "tolvo/traceability/traza.h"
#include "xbase/core/runtime.h"
#include "xbase/core/value.h"
#include "xbase/term/backend.h"
#include "xbase/term/console.h"

namespace {

void setUp() {
  xb::resetRuntime();
  xb::rt().console = std::make_shared<xb::Console>(std::make_unique<xb::term::HeadlessBackend>());
  xb::rt().set.century = true;
  tolvo::declareHostVars();
  const tolvo::Host& h = tolvo::host();
  h.TRAZA_CB.set(xb::Value::text(std::string(14, '9')));
  h.TRAZA_SE.set(xb::Value::text(std::string(20, 'S')));
  h.TRAZA_LO.set(xb::Value::text(std::string(10, 'L')));
  h.TRAZA_VE.set(xb::Value::date(2451545));
}

// A broken promise: the rule and the code are printed for the finding's report.
#define CHECK(ok)                                                        \
  do {                                                                   \
    if (!(ok)) {                                                         \
      std::fprintf(stderr, "fuzz_desdo_tz: %s broken by \"%s\"\n", #ok, code.c_str()); \
      std::abort();                                                      \
    }                                                                    \
  } while (0)

bool ofWidth(const tolvo::HostVar& v, std::size_t width) {
  const xb::Value x = v.get();
  return x.isText() && x.str.size() == width;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  setUp();
  const bool typed = data[0] & 1;
  const bool blankField = data[0] & 2;
  const std::string code(reinterpret_cast<const char*>(data + 1), size - 1);
  const tolvo::Host& h = tolvo::host();
  const std::string field = blankField ? std::string(60, ' ') : code;
  h.TRAZA_TZ.set(xb::Value::text(field));

  CHECK(tolvo::DESDO_TZ(code, typed));

  CHECK(ofWidth(h.TRAZA_CB, tolvo::kWidthCb));
  CHECK(ofWidth(h.TRAZA_SE, tolvo::kWidthSe));
  CHECK(ofWidth(h.TRAZA_LO, tolvo::kWidthLo));
  CHECK(h.TRAZA_VE.get().isDate());
  const xb::Value tz = h.TRAZA_TZ.get();
  CHECK(tz.isText() && (tz.str == field || tz.str == std::string(tolvo::kWidthTz, ' ')));
  // Typed keys are the serial's 20, Enter, and with a lot its 10, Enter and the date.
  const std::size_t keys = xb::console().keys().pending();
  CHECK(keys == 0 || keys == 21 || keys == 21 + 11 + 10);
  if (!typed || blankField) CHECK(keys == 0);
  xb::resetRuntime();
  return 0;
}
