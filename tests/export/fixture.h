// A pharmacy working directory in a fresh temp dir, with the master data and interface
// tables of mksuite and hand-made sales, for running the export's steps in-process.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pel2tro2/run.h"
#include "tools/mksuite/suite.h"
#include "xbase/core/value.h"

namespace exporttest {

struct Doc {
  std::string compte = "TK";
  double numero = 1;
  int32_t fecha = 0;  // 0: yesterday
  double pto = 1;
  double nominal = 0, descOs = 0, coseg = 0, coseg2 = 0, efecti = 0;
  double liquidac = 0, cliente = 0, nuFiscal = 0, nfac = 0, perIbr = 0, iva = 0;
  std::string haypagos = "N", comptex;
};

struct Item {
  std::string compte = "TK";
  double numero = 1;
  int32_t fecha = 0;
  std::string codigo = "   1007", bono, descrip = "IBUPROFENO 400 MG X 20";
  double precU = 0, neto = 0, cantid = 1, montof = 0, cosegu = 0, nut = 0, depto = 1;
};

struct Pago {
  std::string compte = "TK";
  double numero = 1;
  std::string desglose, autoriz;
  std::string lote[3], cupon[3], autoriza[3];
};

struct Zeta {
  double pto = 1, zeta = 0, nut = 0;
  int32_t fecha = 0;
  double total = 0, iva = 0;
};

using Record = std::map<std::string, xb::Value>;

class ExportDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Master data and empty interface tables as mksuite makes them.
  void master();
  // The sale tables with exactly these records, and their bags.
  void sales(const std::vector<Doc>& docs, const std::vector<Item>& items,
             const std::vector<Pago>& pagos = {}, const std::vector<Zeta>& zetas = {});
  // A run state for yesterday in the standard variant, from the master data.
  pel2tro2::Run run() const;
  // Every record of TABLE in record order.
  std::vector<Record> rows(const std::string& table) const;
  std::string file(const std::string& name) const;

  std::filesystem::path dir_, prev_;
  mksuite::Context ctx_;
  int32_t yesterday_ = 0;
};

}  // namespace exporttest
