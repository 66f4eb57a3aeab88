// Fuzz target for the table layer: the input is a table, its memo file and its production
// bag packed together (two little-endian 32-bit lengths, the DBF, the FPT, the CDX as the
// rest). Each input is opened and read the way dbfdump reads a table (every record and
// field, every order's walk with its keys), then probed with seeks. A damaged file must end
// in an xb::Error; a crash, a sanitizer report or an endless walk is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/dbfdump/dump.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/value.h"
#include "xbase/table/workarea.h"

namespace {

// Made once per process and removed when it ends (kept alive for that last step).
const std::filesystem::path& workDir() {
  static const std::filesystem::path* dir = [] {
    auto* d = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("xb_fuzz_tables_" + std::to_string(::getpid())));
    std::filesystem::create_directories(*d);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(workDir(), ec);
    });
    return d;
  }();
  return *dir;
}

void put(const char* name, const uint8_t* p, size_t n, bool present) {
  auto path = workDir() / name;
  if (!present) {
    std::filesystem::remove(path);
    return;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(p), std::streamsize(n));
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void probe() {
  int n = xb::useArea("fz", {}, false, true, true);
  xb::WorkArea& wa = xb::area(n);
  const uint64_t bound = uint64_t(wa.lastRec()) * 2 + 16;
  for (int o = 0; o <= wa.ordCount(); ++o) {
    wa.setOrder(o);
    uint64_t steps = 0;
    for (wa.goBottom(); !wa.bof() && !wa.eof(); wa.skip(-1))
      if (++steps > bound) std::abort();  // a backward walk that never ends
    if (o == 0) continue;
    for (const xb::Value& key : {xb::Value::text("M"), xb::Value::number(0, 10, 0), xb::Value::date(2451545)}) {
      try {
        wa.seek(key, true);
        wa.seek(key, false, true);
      } catch (const xb::Error&) {
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  size_t dbfLen = le32(data), fptLen = le32(data + 4);
  if (dbfLen > size - 8 || fptLen > size - 8 - dbfLen) return 0;
  const uint8_t* p = data + 8;
  put("fz.dbf", p, dbfLen, true);
  put("fz.fpt", p + dbfLen, fptLen, fptLen != 0);
  size_t cdxLen = size - 8 - dbfLen - fptLen;
  put("fz.cdx", p + dbfLen + fptLen, cdxLen, cdxLen != 0);

  xb::resetRuntime();
  xb::rt().set.defaultDir = workDir().string();
  try {
    xb::dbfdump::Options o;
    o.dir = workDir().string();
    o.table = "fz";
    o.keys = true;
    xb::dbfdump::dump(o);
  } catch (const xb::Error&) {
  }
  try {
    probe();
  } catch (const xb::Error&) {
  }
  xb::resetRuntime();
  return 0;
}
