// MAIN: one export run, from the command line or the date form, through every step.
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "pel2tro2/interface_tables.h"
#include "pel2tro2/kestrum/spreadsheet.h"
#include "pel2tro2/pel2tro2.h"
#include "pel2tro2/steps.h"
#include "tolvo/base/bind/args.h"
#include "tolvo/base/bind/program.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/form.h"
#include "tolvo/base/ini.h"
#include "tolvo/base/str_0.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/core/stop.h"
#include "xbase/table/os_file.h"
#include "xbase/table/output_file.h"
#include "xbase/table/path.h"
#include "xbase/table/run_lock.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"
#include "xbase/platform/callstack.h"
#include "xbase/platform/files.h"
#include "xbase/platform/platform.h"

namespace pel2tro2 {
namespace {

// The table layer and console as the suite's programs run: shared opening, no production
// bags, dd/mm/yyyy with epoch 1925, confirm on.
void initialSettings() {
  tolvo::suiteSettings();
  xb::console().setMode(25, 80);
}

// The date form: each field one blank column after its label, in the console's standard
// colours, over a cleared screen.
constexpr tolvo::FormItem kDateItems[] = {
    {.row = 5, .col = tolvo::at(5), .label = "Fecha Inicial", .var = "FE1"},
    {.row = 6, .col = tolvo::at(5), .label = "Fecha Final  ", .var = "FE2"},
    {.row = 8, .col = tolvo::at(5), .label = "Procesar Solamente Compras?", .var = "SOLOCMP",
     .picture = "@!", .valid = "SOLOCMP $ \"SN\""},
};
// A run needs two real days, the start not after the end: Enter or PgDn on any other
// period says why and stays in the form.
constexpr tolvo::FormRule kDateRules[] = {
    {.holds = "!EMPTY(FE1)", .message = "Falta la fecha inicial"},
    {.holds = "!EMPTY(FE2)", .message = "Falta la fecha final"},
    {.holds = "FE1 <= FE2", .message = "La fecha final es anterior a la inicial"},
};
constexpr tolvo::Form kDateForm{
    .items = kDateItems, .clearScreen = true, .rules = kDateRules, .messageRow = 10, .messageCol = 5};

// The bags the run builds over its work tables, as (table, bag).
constexpr std::pair<const char*, const char*> kRunBags[] = {
    {"trova_1", "trova_1"}, {"trova_1", "trova_1w"}, {"trova_6", "trova_6"},
    {"trova_7", "trova_7"}, {"log_zeta", "log_zeta"},
};

// The suite's tables the steps read, by the steps that read them. They are opened once
// before the interface tables are emptied: one cut short, damaged or missing stops the run
// there, naming it, with nothing changed.
enum class ReadBy { Sales, Purchases, Claims, Kestrum };
struct ReadTable {
  const char* table;
  ReadBy step;
  bool optional = false;  // read only where the pharmacy keeps it
};
constexpr ReadTable kReadTables[] = {
    {"compenca", ReadBy::Sales},     {"compitem", ReadBy::Sales},     {"pagos", ReadBy::Sales},
    {"reg_afi", ReadBy::Sales},      {"cta_mad", ReadBy::Sales},      {"log_zeta", ReadBy::Sales},
    {"cie_lote", ReadBy::Sales, true},
    {"producto", ReadBy::Purchases}, {"compras", ReadBy::Purchases},  {"proveenc", ReadBy::Purchases},
    {"provemov", ReadBy::Purchases}, {"entidad", ReadBy::Claims},     {"presenca", ReadBy::Claims},
    {"presitem", ReadBy::Claims},    {"trova__x", ReadBy::Kestrum},
};

// The equivalence table is read by the last steps; the program that edits it opens it
// exclusively. Held open in shared use from before the interface tables are emptied to the
// end of the run, it cannot be taken from under the run, and that program started meanwhile
// is refused at its own open.
void checkReadTables(const Run& run, xb::OsFile& equivalences) {
  for (const ReadTable& r : kReadTables) {
    if (run.SOLOCMP != "N" && (r.step == ReadBy::Sales || r.step == ReadBy::Claims)) continue;
    if (!run.HAY_KSTR && r.step == ReadBy::Kestrum) continue;
    if (r.optional && !db::fileExists(std::string(r.table) + ".dbf")) continue;
    db::useNew(r.table, db::Open::Shared);
    db::close();
    if (r.step == ReadBy::Kestrum) {
      const std::string file = xb::path::resolve(r.table, ".dbf");
      if (const int e = equivalences.open(file, /*shared=*/true, /*readonly=*/true))
        throw e == EWOULDBLOCK ? xb::heldElsewhere(file) : xb::openError(1001, file, e);
    }
  }
}

// An interface table is only ever emptied and refilled by the run: one damaged or missing
// is created again, empty, from its layout, saying so in one line, instead of stopping
// every later run.
void recreateInterfaceTable(const std::string& table, bool damaged) {
  xb::dbCreate(xb::path::resolve(table, ".dbf"), *interfaceLayout(table));
  xb::console().qout(xb::cp850("Se cre\u00f3 de nuevo " + table + ".dbf, vac\u00eda (" +
                               (damaged ? "estaba da\u00f1ada" : "no estaba") + ")"));
}

// The interface tables are emptied only once every one of them opens exclusively: one that
// another program holds stops the run with nothing emptied.
void checkInterfaceTables() {
  for (int i = 0; i <= 7; ++i) {
    const std::string table = "trova_" + std::to_string(i);
    try {
      db::useNew(table, db::Open::Exclusive);
      db::close();
    } catch (const xb::Error& e) {
      const bool damaged = e.genCode == xb::eg::Corruption;
      if (!damaged && !(e.genCode == xb::eg::Open && e.osCode == ENOENT)) throw;
      db::close();
      recreateInterfaceTable(table, damaged);
    }
  }
}

// Every output is made beside the file it replaces and renamed onto it: a folder the
// account may not write stops the run before anything is emptied. It is tried as the
// outputs will use it, by making a file there and taking it away again (a read-only share
// or a refusing ACL answers only then); the file bears the temporaries' ending, so one a
// kill leaves behind goes with them at the next start.
void checkFolderWritable() {
  const std::string probe = std::string("tolvo") + std::string(xb::kNewFileSuffix);
  int fd = -1;
  int e = xb::files().createNew(probe, fd);
  if (e == EEXIST) {  // one a kill left while the folder was being swept: take it and retry
    e = xb::files().unlink(probe);
    if (e == 0) e = xb::files().createNew(probe, fd);
  }
  if (e == 0) e = xb::files().close(fd);
  if (e == 0) e = xb::files().unlink(probe);
  if (e != 0) throw xb::outputCreateError(std::filesystem::current_path().string(), e);
}

// The variables the date form edits are the run's, as MAIN's private variables.
void declareDates(const Run& run) {
  for (const tolvo::FormItem& item : kDateItems) declareRunVar(run, item.var);
}

// Returns false when the user leaves the date form with Esc.
bool readDateForm(Run& run) {
  xb::PrivateScope scope;
  declareDates(run);
  if (!tolvo::readForm(kDateForm, {"MAIN", 0})) return false;
  for (const tolvo::FormItem& item : kDateItems) takeRunVar(run, item.var);
  return true;
}

// First record of numeros, in record order, with counter TICO; nullptr-like false when none.
void readCounters(Run& run) {
  db::useNew("numeros", db::Open::Shared);
  const xb::FieldRef tico = db::fieldRef("TICO"), nucom = db::fieldRef("NUCOM");
  auto seekCounter = [&](const char* codigo) {
    for (db::goTop(); !db::eof(); db::skip())
      if (std::string(tico.text()) == codigo) return true;
    return false;
  };
  seekCounter("SU");
  run.SUSU = nucom.num();  // at the end of the table NUCOM reads 0
  seekCounter("K2");
  run.K2K2 = nucom.num();
  if (seekCounter("MI")) {
    run.MILLON2 = nucom.num() * 1000000;
    run.MILLON1 = (nucom.num() - 1) * 1000000;
  }
  if (seekCounter("IM")) run.FEC_MI = xb::stod(xb::numberText(nucom.get()));
  db::close();
}

// A date argument as the operator typed it: the eight digits yyyymmdd of a real day.
// Nothing for anything else, the empty text included.
std::optional<int32_t> dateArgument(const std::string& text) {
  const int32_t jd = xb::stod(text);
  if (text.size() != 8 || jd == 0 || xb::dtos(jd) != text) return std::nullopt;
  return jd;
}

// A command line that would export the wrong period (or none) over the interface tables is
// refused before anything is touched, with status 2, as a scheduler's bad line should be.
int refuse(const std::string& why) {
  std::fprintf(stderr,
               "tolvo: %s; no se modific\u00f3 ning\u00fan archivo.\n"
               "  uso: tolvo VARIANTE AAAAMMDD AAAAMMDD   (la variante puede ser \"\")\n"
               "       tolvo VARIANTE X X X              (el d\u00eda de ayer)\n",
               why.c_str());
  return 2;
}

// A variant is a name, never a day: eight digits there are a start date whose empty variant
// was left out, and the run would read the end date as its start (or, with four arguments,
// export yesterday under a variant nobody asked for).
std::optional<int> variantArgument(const std::optional<std::string>& QUE_ES) {
  if (QUE_ES && !QUE_ES->empty() && dateArgument(*QUE_ES))
    return refuse("\"" + *QUE_ES + "\" es una fecha en el lugar de la variante (falta el \"\" antes de las fechas)");
  return std::nullopt;
}

// Checks the dates of a command line without the fourth argument: a run needs two real
// days, the start not after the end. The range read, or the status of a refused line.
std::variant<std::pair<int32_t, int32_t>, int> rangeArguments(const std::string& FE1,
                                                             const std::optional<std::string>& FE2) {
  if (FE1.empty()) return refuse("falta la fecha inicial");
  const auto fe1 = dateArgument(FE1);
  if (!fe1) return refuse("la fecha inicial \"" + FE1 + "\" no es una fecha AAAAMMDD");
  if (!FE2 || FE2->empty()) return refuse("falta la fecha final");
  const auto fe2 = dateArgument(*FE2);
  if (!fe2) return refuse("la fecha final \"" + *FE2 + "\" no es una fecha AAAAMMDD");
  if (*fe2 < *fe1)
    return refuse("la fecha final \"" + *FE2 + "\" es anterior a la inicial \"" + FE1 + "\"");
  return std::pair{*fe1, *fe2};
}

// The run state that MAIN works out after the period: settings, the environment switch,
// the Kestrum template, counters, the VAT rate and the PAP plan.
void readRunState(Run& run) {
  run.TROVA_TIRA = tolvo::GET_INI("trova_tira", "0", std::string("N"));
  run.TROVA_PVEX = tolvo::GET_INI("trova_pvex", "0", std::string());
  const char* qva = std::getenv("QVA");
  run.ES_QVA = qva && xb::upper(qva).rfind("SI", 0) == 0;
  run.HAY_KSTR = db::fileExists("kstrcmpo.xls");

  run.FEC_MI = xb::julianFromYmd(2000, 1, 1);
  readCounters(run);

  db::useNew("ivas", db::Open::Shared);
  {
    const xb::FieldRef tipo = db::fieldRef("TIPO"), valor = db::fieldRef("VALOR");
    for (db::goTop(); !db::eof(); db::skip()) {
      if (xb::upper(std::string(tipo.text())).rfind("IVA_1", 0) == 0) {
        run.IVA_GEN_A = valor.num();
        break;
      }
    }
  }
  db::close();

  db::useNew("liquida", db::Open::Shared);
  {
    const xb::FieldRef comen2 = db::fieldRef("COMEN2"), enti = db::fieldRef("ID_ENTI");
    for (db::goTop(); !db::eof(); db::skip()) {
      if (std::string(comen2.text()).find("PAP-30") != std::string::npos) {
        run.ENTI_PAP = enti.num();
        break;
      }
    }
  }
  db::close();
  run.CODIGO_FAR = tolvo::STR_0(run.SUSU, 2);
}

// What a run holds from its preparation to its end.
struct Held {
  std::unique_ptr<xb::RunLock> folder;  // one run at a time over the folder
  xb::OsFile equivalences;              // trova__x, when the Kestrum files are due
};

// Everything the run needs is checked before anything is changed: the folder taken (and a
// set of outputs that a killed run left half put in place completed first), the run state
// read, every table the steps read and every interface table opened, the folder writable.
// False when another run holds the folder.
bool prepare(Run& run, Held& held) {
  auto& con = xb::console();
  // The folder is taken on trova_0.dbf: one that is missing is made first.
  if (!db::fileExists("trova_0.dbf")) recreateInterfaceTable("trova_0", false);
  // One run at a time over the folder: a second run emptying the tables under the first
  // would leave both wrong. Held until the program ends, through the outputs.
  held.folder = xb::RunLock::take("trova_0");
  if (!held.folder) {
    con.close();
    std::fprintf(stderr,
                 "tolvo: otra exportaci\u00f3n est\u00e1 en curso en la carpeta %s (tiene tomada trova_0.dbf);\n"
                 "  no se modific\u00f3 ning\u00fan archivo. Vuelva a ejecutarla cuando aquella termine.\n",
                 std::filesystem::current_path().c_str());
    return false;
  }
  switch (xb::finishInterruptedSet()) {
    case xb::Interrupted::Finished:
      con.qout("La corrida anterior fue interrumpida al reemplazar sus archivos: se completaron con los suyos.");
      break;
    case xb::Interrupted::Undone:
      con.qout("La corrida anterior fue interrumpida al deshacer el reemplazo de sus archivos: quedan los anteriores.");
      break;
    case xb::Interrupted::None:
      break;
  }
  // The half-written files of a run that was killed are nobody's: its outputs stayed as the
  // run before left them.
  xb::removeStaleOutputs();
  readRunState(run);
  checkReadTables(run, held.equivalences);
  checkInterfaceTables();
  checkFolderWritable();
  return true;
}

// The interface tables emptied and trova_0 given the period.
void emptyInterfaceTables(const Run& run) {
  // The run's own bags, each built anew by the step that needs it, over tables emptied here
  // and filled without them: a run that ends early leaves them matching those tables.
  for (const auto& [table, bag] : kRunBags) db::keepBagInStep(table, bag);
  for (int i = 1; i <= 7; ++i) {
    db::useNew("trova_" + std::to_string(i), db::Open::Exclusive);
    db::zap();
    db::close();
  }
  db::useNew("trova_0", db::Open::Exclusive);
  db::zap();
  db::appendBlankOrStop();
  db::fieldRef("FEC_INI").put(xb::Value::date(run.FE1));
  db::fieldRef("FEC_FIN").put(xb::Value::date(run.FE2));
  db::close();
  db::closeAll();
}

// The steps in their fixed order, every output written under its temporary. Returns why
// the spreadsheet that was due was not made, empty when it was or none was due.
std::string runSteps(const Run& run) {
  xb::console().qout("Aguarde por Favor...");
  if (run.SOLOCMP == "N") VENTAS(run);
  const PurchaseBook book = COMPRAS(run);
  if (run.SOLOCMP == "N") O_S(run);
  if (run.HAY_KSTR) {
    GEN_RENDI_CA_TR(run);
    GEN_RENDI_DE_TR(run);
    VALRE_IN_TR(run);
    TARJE_IN_TR(run);
    CTACT_IN_TR(run);
  }
  A_TXT(run);
  // Lines are collected only with the template. The converter works on the book's
  // temporary, complete by now, and writes the spreadsheet's.
  if (book.KS_1.empty()) return {};
  kestrum::writePurchaseBook(book);
  xb::OutputSet::current()->finish();
  return kestrum::makeSpreadsheet();
}

// While the outputs are put in place and the run says how it ended, a stop is held back:
// the set goes in whole and the run ends as it would have. MAIN returns right after, which
// ends the program, so the request is answered then and is dropped here.
class StopsHeldBack {
 public:
  StopsHeldBack() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&stops, sig);
    pthread_sigmask(SIG_BLOCK, &stops, &saved_);
  }
  ~StopsHeldBack() {
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);  // one that came meanwhile is noted now
    xb::clearStop();
  }
  StopsHeldBack(const StopsHeldBack&) = delete;
  StopsHeldBack& operator=(const StopsHeldBack&) = delete;

 private:
  sigset_t saved_;
};

// Puts the run's outputs in place together and says how the run ended. A stop that came
// before is answered here with the earlier outputs left whole.
int publish(const Run& run, xb::OutputSet& outputs, const std::string& noSpreadsheet) {
  auto& con = xb::console();
  xb::checkStop();
  const StopsHeldBack held;
  outputs.putInPlace();
  // A spreadsheet that was due and not made ends the run with status 1 and no word of
  // success (a scheduler learns from the status that this period's spreadsheet is missing);
  // the other outputs are in place all the same, and the earlier spreadsheet is gone with
  // the earlier set.
  if (noSpreadsheet.empty()) con.qout("Listo!");
  if (run.HAY_KSTR) {
    if (noSpreadsheet.empty()) con.qout("Planilla Creada: rep_compras_zun.xls");
    else con.qout("Planilla NO creada: rep_compras_zun.xls (" + noSpreadsheet + ")");
    con.qout("Archivos para exportar: kstrcmp.txt, rendi_ca_tr.txt, rendi_de_tr.txt,");
    con.qout("valre_in_tr.txt, tarje_in_tr.txt y ctact_in_tr.txt");
    con.qout("con la fecha solicitada");
    con.qout("");
  }
  return noSpreadsheet.empty() ? 0 : 1;
}

}  // namespace

std::span<const tolvo::FormEntry> forms() {
  static const tolvo::FormEntry entries[] = {
      {"MAIN fechas", &kDateForm, [] {
         Run run;
         run.FE1 = run.FE2 = xb::today();
         run.SOLOCMP = "N";
         declareDates(run);
       }},
  };
  return entries;
}

int MAIN(std::optional<std::string> QUE_ES, std::optional<std::string> FE1,
         std::optional<std::string> FE2, std::optional<std::string> PARAM4) {
  XB_ROUTINE("MAIN");
  std::pair<int32_t, int32_t> range{0, 0};
  if (PARAM4 || FE1) {
    if (const auto status = variantArgument(QUE_ES)) return *status;
  }
  if (!PARAM4 && FE1) {
    const auto checked = rangeArguments(*FE1, FE2);
    if (const int* status = std::get_if<int>(&checked)) return *status;
    range = std::get<0>(checked);
  }
  initialSettings();
  auto& con = xb::console();
  Run run;
  run.QUE_ES = QUE_ES ? xb::upper(*QUE_ES) : std::string();
  run.PARAM4 = PARAM4;
  con.cls();
  run.SOLOCMP = "N";
  if (PARAM4) {
    run.FE1 = run.FE2 = xb::today() - 1;
  } else if (FE1) {
    std::tie(run.FE1, run.FE2) = range;
  } else {
    run.FE1 = run.FE2 = xb::today();
    if (con.backend().kind() == "stream") {
      // Nobody can answer the form: a command line without its period, refused as one.
      con.close();
      return refuse("sin terminal no se puede pedir el periodo; indique las fechas");
    }
    if (!readDateForm(run)) {
      con.cls();
      return 0;
    }
  }
  con.cls();

  Held held;
  if (!prepare(run, held)) return 3;
  emptyInterfaceTables(run);
  xb::OutputSet outputs;
  const xb::OutputSet::Scope writingOutputs(outputs);
  const std::string noSpreadsheet = runSteps(run);
  return publish(run, outputs, noSpreadsheet);
}

}  // namespace pel2tro2
