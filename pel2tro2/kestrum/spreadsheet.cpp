#include "pel2tro2/kestrum/spreadsheet.h"

#include <sys/stat.h>

#include "pel2tro2/kestrum/form.h"
#include "tolvo/base/bind/tables.h"
#include "xbase/platform/platform.h"
#include "xbase/table/commands.h"
#include "xbase/core/stop.h"
#include "xbase/table/output_file.h"
#include "xbase/table/path.h"
#include "xbase/term/console.h"

namespace pel2tro2::kestrum {
namespace {

constexpr const char* kConverter = "plancon kstrcmp kstrcmpo rep_compras_zun";
// The same, on the temporaries of a run (kstrcmp.txt.xbnew to rep_compras_zun.xls.xbnew).
constexpr const char* kConverterOnTemporaries = "plancon kstrcmp kstrcmpo rep_compras_zun .xbnew";
// A converter that ended well, its spreadsheet not taken into the run's outputs.
constexpr int kNotPutAside = -2;
constexpr const char* kSpreadsheet = "rep_compras_zun.xls";  // what the converter makes
constexpr const char* kSpreadsheetTemporary = "rep_compras_zun.xls.xbnew";

// Why the converter made no spreadsheet, from the status the command interpreter gave back
// (the shell answers 127 for a command it cannot find and 126 for one it cannot start).
std::string converterFailure(int status) {
  if (status == -1) return "no se pudo ejecutar plancon";
  if (status == kNotPutAside) return "no se pudo tomar la planilla de plancon";
  if (status == 127) return "no se encuentra plancon";
  if (status == 126) return "plancon no se puede ejecutar";
  return "plancon termino con error " + std::to_string(status);
}

}  // namespace

void writePurchaseBook(const PurchaseBook& book) {
  std::string text = book.KS_0;
  text += kCrLf;
  text += book.KS_1;
  xb::writeWholeFile("kstrcmp.txt", text);
}

std::string makeSpreadsheet() {
  auto& con = xb::console();
  xb::OutputSet* set = xb::OutputSet::current();
  const std::string target = xb::path::resolve(kSpreadsheet);
  std::string made = target;
  if (set) {
    made = set->adopt(target);
  } else if (xb::fileErase(kSpreadsheet) != 0 && tolvo::db::fileExists(kSpreadsheet)) {
    con.qout("No se pudo borrar la planilla anterior rep_compras_zun.xls: no se arma la planilla");
    return "no se pudo borrar la planilla anterior";
  }
  con.qout("Armando planilla para ZUN...");
  // A converter that is missing or fails leaves no spreadsheet: the run says so instead of
  // announcing one.
  int status = xb::platform().interpreter().run(set ? kConverterOnTemporaries : kConverter);
  xb::checkStop();
  // The converter names its output as the suite spells it; an earlier spreadsheet named in
  // another letter case is the one replaced.
  if (set && status == 0 && made != kSpreadsheetTemporary) {
    struct stat st {};
    if (xb::files().status(kSpreadsheetTemporary, st) == 0 && xb::files().rename(kSpreadsheetTemporary, made) != 0)
      status = kNotPutAside;
  }
  if (status == 0) return {};
  if (set) set->removeWith(target);
  const std::string why = converterFailure(status);
  con.qout("No se creo rep_compras_zun.xls: " + why);
  return why;
}

}  // namespace pel2tro2::kestrum
