// PROCESA_ZIP: the downloaded archives unpacked with 7z: the price archive ALT.ZIP into the
// working directory, or a registry's archives into its own folder under the data root.
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tolvo/base/box.h"
#include "tolvo/base/cartel.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/consola.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/products/products.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"
#include "xbase/platform/files.h"
#include "xbase/platform/paths.h"
#include "xbase/platform/platform.h"

namespace tolvo {

namespace {
struct Kind {
  const char* que;
  const char* message;   // UTF-8 here, shown in code page 850
  const char* registry;  // folder under the data root; nullptr for the price archive
};
constexpr Kind kKinds[] = {
    {"P", "Descompactando Archivo de Precios...", nullptr},
    {"V", "Descompactando Archivos de Vademécums...", "VADEMECU"},
    {"A", "Descompactando Archivos de Afiliados...", "AFILIADO"},
    {"M", "Descompactando Archivos de Médicos...", "MEDICOS"},
    {"C", "Descompactando Archivos de Clínicas...", "CLINICAS"},
    {"N", "Descompactando Archivos de Normas...", "NORMAS"},
};

void done() {
  con::tone(3000, 1);
  con::tone(1000, 1);
}

// The archives waiting in a registry's folder (*.ZIP in any letter case), by name. Only
// plain files whose names can stand in a command line as one word.
std::vector<std::string> archivesIn(const std::string& folder) {
  std::vector<std::string> out;
  const auto dir = xb::sys::mapName(folder);
  if (!dir) return out;
  xb::sys::Files& files = xb::files();
  std::vector<std::string> names;
  files.list(dir->string(), names);  // a folder that cannot be read holds no archive
  for (const std::string& name : names) {
    struct stat st {};
    if (files.status((*dir / name).string(), st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::fnmatch("*.zip", name.c_str(), FNM_CASEFOLD) != 0) continue;
    if (!xb::sys::isSafeName(name) || name.find_first_of("\" ") != std::string::npos) continue;
    out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Each archive of the registry is unpacked on its own and deleted only when it unpacked:
// a damaged or half-downloaded archive stays for the next try.
void unpackRegistry(const std::string& registry) {
  const std::string folder = "\\PLG\\" + registry;
  for (const std::string& name : archivesIn(folder)) {
    const std::string archive = folder + "\\" + name;
    const bool ok = RUN2("7z e " + archive + " -o" + folder + " -y > nul");
    if (ok) RUN2("del " + archive + " > nul");
  }
  done();
}
}  // namespace

void PROCESA_ZIP(std::string QUE) {
  XB_ROUTINE("PROCESA_ZIP");
  const SavedScreen screen;
  con::setColor(host().NORMAL.text());
  con::clear(1, 0, 24, 79);
  const bool exact = xb::rt().set.exact;
  for (const Kind& k : kKinds) {
    if (!xb::textEquals(QUE, k.que, exact)) continue;
    CARTEL_1(xb::cp850(k.message), true);
    if (k.registry) {
      unpackRegistry(k.registry);
    } else {
      RUN2("7z e ALT.ZIP -y > nul");
      done();
    }
    break;
  }
}

}  // namespace tolvo
