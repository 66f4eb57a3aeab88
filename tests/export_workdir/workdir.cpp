#include "tests/export_workdir/workdir.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/table/commands.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace workdirtest {

xb::Value D(int y, int m, int d) { return xb::Value::date(xb::julianFromYmd(y, m, d)); }

void WorkDir::SetUp() {
  xb::resetRuntime();
  oldDir_ = std::filesystem::current_path();
  char tmpl[] = "/tmp/workdir_XXXXXX";
  dir = mkdtemp(tmpl);
  std::filesystem::current_path(dir);
  xb::initTableLayer();
  screen = &xb::term::useHeadless(25, 80);
  rec = xb::platform().useRecorder();
  auto& set = xb::rt().set;
  set.exclusive = false;
  set.autopen = false;
  set.epoch = 1925;
  set.dateFormat = xb::DateFormat::British;
  set.century = true;
  set.hardcommit = false;
}

void WorkDir::TearDown() {
  xb::resetRuntime();
  std::filesystem::current_path(oldDir_);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void WorkDir::makeTable(const std::string& name, const std::vector<xb::FieldSpec>& fields,
                        const std::vector<Row>& rows) {
  xb::dbCreate(name, fields);
  const int caller = xb::workAreas().currentNumber();
  const int n = xb::useArea(name, "MK_TMP", false);
  for (const auto& row : rows) {
    xb::area(n).appendBlank();
    for (std::size_t i = 0; i < row.size(); ++i)
      if (!row[i].isNil()) xb::area(n).put(static_cast<int>(i + 1), row[i]);
  }
  xb::area(n).close();
  xb::select(caller);
}

void WorkDir::makeBag(const std::string& table, const std::string& bag,
                      const std::vector<std::pair<std::string, std::string>>& tags) {
  const int caller = xb::workAreas().currentNumber();
  const int n = xb::useArea(table, "MK_TMP", false);
  for (const auto& [tag, key] : tags) xb::area(n).indexOn(key, tag, bag);
  xb::area(n).close();
  xb::select(caller);
}

std::string WorkDir::textCopy(const std::string& table) {
  const int caller = xb::workAreas().currentNumber();
  const int n = xb::useArea(table, "MK_TMP", true);
  xb::copyDelimited(xb::area(n), table + ".txt");
  xb::area(n).close();
  xb::select(caller);
  return read(table + ".txt");
}

std::string WorkDir::read(const std::string& file) {
  std::ifstream f(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool WorkDir::exists(const std::string& file) { return std::filesystem::exists(file); }

void WorkDir::expectGolden(const std::string& area, const std::string& golden, const std::string& bytes) {
  const std::string path = std::string(XB_TEST_DATA) + "/" + area + "/" + golden;
  if (std::getenv("XB_REGOLD")) {
    std::ofstream(path, std::ios::binary) << bytes;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_EQ(read(path), bytes) << "differs from " << path;
}

namespace {

xb::FieldSpec amt(const char* n) { return {n, 'N', 14, 2}; }

}  // namespace

const std::vector<xb::FieldSpec>& interfaceFields(const std::string& table) {
  static const std::map<std::string, std::vector<xb::FieldSpec>> all = {
      {"trova_0", {{"FEC_INI", 'D', 8}, {"FEC_FIN", 'D', 8}}},
      {"trova_1",
       {{"ID_SUC", 'N', 4}, {"COMPTE", 'C', 2}, {"NUMERO", 'N', 6}, {"FECHA", 'D', 8},
        amt("NETO"), amt("GRAVADO"), amt("IVA"), amt("PER_IBR"), {"FA", 'N', 8},
        {"NU_FISCAL", 'N', 8}, {"PTO_VTA", 'N', 2}, {"RAZON", 'C', 30}, {"CUIT", 'C', 13},
        {"CUENTA", 'C', 6}}},
      {"trova_2", {{"ID_SUC", 'N', 4}, {"COMPTE", 'C', 2}}},
      {"trova_3",
       {{"ID_SUC", 'N', 4}, {"ID_COMPRA", 'N', 6}, {"TIP_COM", 'C', 2}, {"NUM_COM", 'C', 13},
        {"COD_PROV", 'C', 6}, {"NOM_PROV", 'C', 30}, {"CUIT", 'C', 13}, amt("GRAV_ACC"),
        amt("GRAV_MED"), amt("GRAVADO"), amt("EXENTO"), amt("IVA"), amt("IVA3337"),
        amt("RET_IB_F"), amt("RET_IB_P"), amt("RET_IVA"), amt("RET_GAN"), amt("TOTAL"),
        amt("DESCUENTO"), {"FECHA", 'D', 8}, {"FEC_PRES", 'D', 8}, {"FEC_FACT", 'D', 8},
        {"ID_SUC_ORI", 'N', 4}, {"TIP_COM_RE", 'C', 2}, {"NUM_COM_RE", 'C', 13}}},
      {"trova_4",
       {{"ID_SUC", 'N', 4}, {"ID_PRES", 'N', 8}, {"FECHA_PRES", 'D', 8}, {"NOMBRE", 'C', 30},
        amt("BRUTO"), amt("OS"), amt("BONIF"), amt("NETO"), {"RECETAS", 'N', 6},
        {"UNIDADES", 'N', 7}, {"DESDE", 'D', 8}, {"HASTA", 'D', 8}, {"PERIODO", 'C', 6}}},
      {"trova_5",
       {{"ID_SUC", 'N', 4}, {"ID_PRES", 'N', 8}, {"FECHA_PRES", 'D', 8}, {"NUM_LIQ", 'N', 4},
        {"NUM_LIQ_CO", 'N', 5}, {"NOMBRE", 'C', 30}, amt("BRUTO"), amt("OS"), amt("BONIF"),
        amt("NETO"), {"RECETAS", 'N', 6}, {"UNIDADES", 'N', 7}, {"DESDE", 'D', 8},
        {"HASTA", 'D', 8}, {"PERIODO", 'C', 6}, {"TIPO", 'C', 2}, {"ID_ENTI", 'N', 4},
        {"ID_MANDATA", 'N', 4}, {"ID_COS1", 'N', 4}, {"ID_COS2", 'N', 4}}},
      {"trova_6",
       {{"COMPTE", 'C', 2}, {"NUMERO", 'N', 6}, {"TIPOPAGO", 'C', 1}, {"DESC_PAGO", 'C', 4},
        amt("IMP_PAGO"), {"TAR_LOT1", 'C', 6}, {"TAR_CUP1", 'C', 8}, {"OBS", 'C', 40}}},
      {"trova_7",
       {{"ID_SUC", 'N', 4}, {"ID_COMPRA", 'N', 6}, {"FECHA", 'D', 8}, {"HORA", 'C', 8},
        {"CODIGO", 'C', 7}, amt("PRECIO"), amt("COSTO"), {"CANTIDAD", 'N', 8},
        {"DEPTO", 'N', 4}, {"ID_CONCEPT", 'N', 4}, {"VENDEDOR", 'N', 4},
        {"ID_SUC_ORI", 'N', 4}}},
      {"trova__x",
       {{"ID_TIPO", 'C', 1}, {"ID_PELAGO", 'C', 10}, {"DESCRIP", 'C', 30},
        {"DESC_TIPO", 'C', 20}, {"ID_KESTRUM", 'C', 15}}},
  };
  return all.at(table);
}

void makeInterfaceTables(WorkDir& w) {
  (void)w;
  for (const char* t : {"trova_0", "trova_1", "trova_2", "trova_3", "trova_4", "trova_5",
                        "trova_6", "trova_7"})
    xb::dbCreate(t, interfaceFields(t));
}

}  // namespace workdirtest
