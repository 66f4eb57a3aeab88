/*
 * Implements the ExportDir fixture. SetUp resets the runtime, selects the headless console and
 * moves the process into a fresh, randomly named temp directory. TearDown closes every area,
 * returns to the previous directory and deletes the temp tree. master and sales fill that
 * directory through the shared mksuite context ctx_, and run builds a pel2tro2::Run for yesterday.
 * rows and file read the results back. All of these use dir_, ctx_ and yesterday_, so SetUp must
 * run first.
 */
#include "tests/export/fixture.h"

#include <fstream>
#include <random>
#include <sstream>

#include "tolvo/base/bind/program.h"
#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace exporttest {

// The runtime is reset and the working directory switched before initTableLayer. ctx_.rng gets the
// fixed seed 1, so its draws repeat on every run.
void ExportDir::SetUp() {
  xb::resetRuntime();
  xb::term::useHeadless();
  prev_ = std::filesystem::current_path();
  std::random_device rd;
  // The random_device suffix keeps concurrent or leftover test directories from sharing a name.
  dir_ = std::filesystem::temp_directory_path() / ("export_test_" + std::to_string(rd()));
  std::filesystem::create_directories(dir_);
  std::filesystem::current_path(dir_);
  xb::initTableLayer();
  tolvo::suiteSettings();
  // xb::today() is a day number, so subtracting 1 gives the previous day.
  yesterday_ = xb::today() - 1;
  ctx_.dir = dir_;
  ctx_.seed = 1;
  ctx_.today = xb::today();
  ctx_.rng.seed(1);
}

void ExportDir::TearDown() {
  // The old directory is restored before removal so the process is not left inside the deleted
  // tree. The error_code overload keeps a failed removal from throwing out of TearDown.
  xb::closeAll();
  std::filesystem::current_path(prev_);
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
  xb::resetRuntime();
}

void ExportDir::master() {
  mksuite::genMaster(ctx_);
  mksuite::genInterface(ctx_);
}

void ExportDir::sales(const std::vector<Doc>& docs, const std::vector<Item>& items,
                      const std::vector<Pago>& pagos, const std::vector<Zeta>& zetas) {
  // A fecha of 0 means yesterday_, and any other value is used as is. For example, dia(0) gives
  // yesterday_ and dia(2451545) gives 2451545.
  auto dia = [&](int32_t f) { return f == 0 ? yesterday_ : f; };
  {
    // Each table is created from mksuite's structure and gets one appended record per input, in
    // input order. Every document gets HORAX 10:00:00.
    auto t = ctx_.createTable("compenca", mksuite::salesStructure("compenca"));
    for (const auto& d : docs) {
      t->append();
      t->setDate("FECHA", dia(d.fecha));
      t->set("COMPTE", d.compte);
      t->set("NUMERO", d.numero);
      t->set("PTO_VTA", d.pto);
      t->set("HORAX", "10:00:00");
      t->set("NOMINAL", d.nominal);
      t->set("DESC_OS", d.descOs);
      t->set("COSEG", d.coseg);
      t->set("COSEG2", d.coseg2);
      t->set("LIQUIDAC", d.liquidac);
      t->set("EFECTI", d.efecti);
      t->set("HAYPAGOS", d.haypagos);
      t->set("CLIENTE", d.cliente);
      t->set("COMPTEX", d.comptex);
      t->set("NU_FISCAL", d.nuFiscal);
      t->set("NFAC", d.nfac);
      t->set("PER_IBR", d.perIbr);
      t->set("IVA", d.iva);
    }
    auto i = ctx_.createTable("compitem", mksuite::salesStructure("compitem"));
    for (const auto& it : items) {
      i->append();
      i->set("COMPTE", it.compte);
      i->set("NUMERO", it.numero);
      i->setDate("FECHA", dia(it.fecha));
      i->set("CODIGO", it.codigo);
      i->set("BONO", it.bono);
      i->set("PREC_U", it.precU);
      i->set("NETO", it.neto);
      i->set("CANTID", it.cantid);
      i->set("MONTOF", it.montof);
      i->set("COSEGU", it.cosegu);
      i->set("NUT", it.nut);
      i->set("DESCRIP", it.descrip);
      i->set("DEPTO", it.depto);
    }
    auto p = ctx_.createTable("pagos", mksuite::salesStructure("pagos"));
    for (const auto& pg : pagos) {
      p->append();
      p->set("COMPTE", pg.compte);
      p->set("NUMERO", pg.numero);
      p->set("DESGLOSE", pg.desglose);
      p->set("AUTORIZ", pg.autoriz);
      // Each Pago carries three lot/coupon/authorisation triples, written to LOTE1..3, CUPON1..3
      // and AUTO1..3. For example, k=0 writes LOTE1.
      for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        p->set("LOTE" + n, pg.lote[k]);
        p->set("CUPON" + n, pg.cupon[k]);
        p->set("AUTO" + n, pg.autoriza[k]);
      }
    }
    auto z = ctx_.createTable("log_zeta", mksuite::salesStructure("log_zeta"));
    for (const auto& c : zetas) {
      z->append();
      z->set("PTO_VTA", c.pto);
      z->set("ZETA", c.zeta);
      z->set("NUT", c.nut);
      z->setDate("FECHA", dia(c.fecha));
      z->set("TOTAL", c.total);
      z->set("IVA", c.iva);
    }
  }
  // Called after the inner block ends, when the table handles t, i, p and z are out of scope.
  mksuite::salesBags(ctx_);
}

pel2tro2::Run ExportDir::run() const {
  pel2tro2::Run r;
  // FE1 and FE2 both being yesterday_ limits the run to a single day.
  r.FE1 = r.FE2 = yesterday_;
  r.SUSU = 5;
  r.K2K2 = 9;
  r.MILLON1 = 2000000;
  r.MILLON2 = 3000000;
  // Day number of 1 January 2000.
  r.FEC_MI = xb::julianFromYmd(2000, 1, 1);
  r.IVA_GEN_A = 21;
  r.ENTI_PAP = 25;
  r.CODIGO_FAR = "05";
  return r;
}

std::vector<Record> ExportDir::rows(const std::string& table) const {
  std::vector<Record> out;
  // The selected work area is saved and restored with select, so reading a table leaves the
  // caller's selection as it was.
  const int saved = xb::workAreas().currentNumber();
  const int n = xb::useArea(table, {}, true, true);
  auto& a = xb::area(n);
  for (a.goTop(); !a.eof(); a.skip()) {
    Record r;
    // Fields are numbered 1 to fieldCount, and each record becomes a map from field name to value.
    for (int i = 1; i <= a.fieldCount(); ++i) r[a.fieldName(i)] = a.get(i);
    out.push_back(std::move(r));
  }
  a.close();
  xb::select(saved);
  return out;
}

// Reads the whole file in binary, keeping line endings as written. A file that cannot be opened
// yields an empty string.
std::string ExportDir::file(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace exporttest
