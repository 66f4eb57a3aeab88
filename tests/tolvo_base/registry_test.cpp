// Every base routine is callable by name from expression strings, and the host variables
// are one storage for C++ and expressions.
#include <gtest/gtest.h>

#include "fixture.h"
#include "tolvo/base/base.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/functions.h"

namespace tolvo::test {
namespace {

using RegistryTest = BaseTest;

TEST_F(RegistryTest, EveryRoutineIsRegisteredUnderItsName) {
  const char* names[] = {
      "GET_INI",   "STR_0",     "MEDIO",      "MEDIO_1",   "CARTEL_1",  "CARTEL_12",
      "CARTEL_0",  "CARTEL_1G", "NETUSE",     "RBLOQUEO2", "RBLOQUEO",  "APENDIZAR",
      "ALARMA",    "PUT_INI",   "TOMANUM1",   "GET_NUM",   "GET_UT",    "REFRESCA",
      "HAY_CAMPO", "DATE1",     "PUT_SYS_FEC", "SYS_R",    "TOLVO",     "PUTLOGTXT",
      "RUN2",      "PAUSA",     "CHG_SIZEX",  "CHG_SIZE",  "MODO_PANT", "PUT_NADA",
      "PUT_ENTER", "PUT_ARROBA", "PUT_COPY",  "PUT_PASTE", "PUT_ESCAPE", "PUT_ABAJO",
      "PUT_ARRIBA", "OK_VENDE", "TOMARSEC",   "CRIPTA",    "TRAE_VDDR", "GET_CRC_31",
      "PUEDE",     "PUEDEN",    "EMPTY_CLA",  "TECLA_N",   "CARTEL_3",  "ALTC"};
  for (const char* n : names) EXPECT_NE(xb::functions().find(n), nullptr) << n;
}

TEST_F(RegistryTest, ArgumentsConvertAndMissingOnesAreNotPassed) {
  EXPECT_EQ(xb::evalText("STR_0(7, 2)").str, "07");
  EXPECT_EQ(xb::evalText("str_0('12345', 3, 'ignored')").str, "345");
  // No ini.dbf here: the default comes back exactly, and "" when none is passed.
  EXPECT_EQ(xb::evalText("GET_INI('punt_pe_os', '0', '     ')").str, "     ");
  EXPECT_EQ(xb::evalText("GET_INI('punt_pe_os', '0')").str, "");
  EXPECT_EQ(xb::evalText("CRIPTA(CRIPTA('AB1'))").str, "AB1");
  EXPECT_TRUE(xb::evalText("PUT_ENTER()").log);
  EXPECT_THROW(xb::evalText("STR_0(.t., 2)"), xb::Error);
  EXPECT_THROW(xb::evalText("MEDIO(1, 2)"), xb::Error);
}

TEST_F(RegistryTest, HostVariablesShareOneStorage) {
  const Host& h = host();
  xb::evalText("VDDR := 9");
  EXPECT_EQ(h.VDDR.num(), 9);
  h.PERFIL2 = "AB";
  EXPECT_EQ(xb::evalText("PERFIL2 + 'C'").str, "ABC");
  h.DESC.resize(2);
  h.DESC.at(2) = T("ASPIRINA");
  EXPECT_EQ(xb::evalText("DESC[2]").str, "ASPIRINA");
  h.CANTID.resize(1);
  h.CANTID.at(1) = N(3);
  EXPECT_EQ(xb::evalText("CANTID[1] * 2").num, 6);
  EXPECT_THROW(h.DESC.at(3), xb::Error);
  xb::evalText("CODIG2 := {'  12345', '   777'}");
  ASSERT_EQ(h.CODIG2.size(), 2u);
  EXPECT_EQ(h.CODIG2.at(2).str, "   777");
}

TEST_F(RegistryTest, MissingHostVariableIsARuntimeError) {
  xb::resetRuntime();  // a program that declared nothing
  EXPECT_FALSE(host().VDDR.exists());
  EXPECT_THROW(host().VDDR.num(), xb::Error);
  declareHostVars();
  host().OLIN = "3";
  declareHostVars();  // existing values are kept
  EXPECT_EQ(host().OLIN.text(), "3");
  EXPECT_EQ(host().ESCAPAR.num(), 27);
}

// A fresh host's variables have the types and widths its screens and the routines expect:
// a GET on an entry variable is as wide as the field, and a date stays a date.
TEST_F(RegistryTest, HostVariablesStartWithTheirTypesAndWidths) {
  xb::resetRuntime();
  declareHostVars();
  struct Case { const char* name; const char* type; int len; };
  const Case cases[] = {
      {"CUIT2", "C", 13},    {"COD_PROV2", "C", 6}, {"MATRIC2", "C", 10}, {"NOMB2", "C", 25},
      {"NOMMED2", "C", 25},  {"CLIN2", "C", 6},     {"SUSU", "C", -1},    {"PERI_2", "C", 6},
      {"TIPO_FILT", "C", 1}, {"LIQ", "C", 0},       {"TRAZA_TZ", "C", 60}, {"TRAZA_CB", "C", 14},
      {"TRAZA_SE", "C", 20}, {"TRAZA_LO", "C", 10}, {"ULT_LOTE", "C", 10}, {"TRAZA_VE", "D", -1},
      {"ULT_VENC", "D", -1}, {"F_PRES_2", "D", -1}, {"TRAZA_OK", "L", -1}, {"MONI", "N", -1},
      {"FAMIL", "N", -1},    {"LABOS", "N", -1},    {"CODCLI2", "N", -1}};
  for (const Case& c : cases) {
    const std::string name = c.name;
    EXPECT_EQ(xb::evalText("VALTYPE(" + name + ")").str, c.type) << name;
    if (c.len >= 0) {
      EXPECT_EQ(xb::evalText("LEN(" + name + ")").num, c.len) << name;
      EXPECT_TRUE(xb::evalText("EMPTY(" + name + ")").log) << name;
    }
  }
  EXPECT_TRUE(xb::evalText("EMPTY(TRAZA_VE) .AND. DTOS(ULT_VENC) == SPACE(8)").log);
  EXPECT_EQ(host().SUSU.text(), "00");
  // The typed views refuse a value of the wrong kind rather than leave it behind.
  host().TRAZA_VE = xb::Value::date(2460000);
  EXPECT_EQ(host().TRAZA_VE.date().jd, 2460000);
  EXPECT_THROW(host().TRAZA_VE = xb::Value::text("01/01/25"), xb::Error);
  host().TRAZA_OK = true;
  EXPECT_TRUE(xb::evalText("TRAZA_OK").log);
  xb::evalText("TRAZA_OK := 'S'");
  EXPECT_THROW(host().TRAZA_OK.flag(), xb::Error);
}

}  // namespace
}  // namespace tolvo::test
