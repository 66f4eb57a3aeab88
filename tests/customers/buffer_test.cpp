// The edit buffer: what loading a record gives each variable and what writing them back
// stores, including the pieces the suite packs into one field.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "customer_fixture.h"
#include "tolvo/customers/customers.h"
#include "xbase/core/text.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/workarea.h"

namespace tolvo::test {
namespace {

class BufferTest : public CustomerTest {
 protected:
  xb::Value& var(const char* name) { return *xb::memvars().find(name); }
  std::string text(const char* name) { return var(name).str; }
  void set(const char* name, const std::string& v) { xb::memvars().assign(name, T(v.c_str())); }
  // Loads record REC, lets EDIT change the buffer, writes it back under the record lock.
  template <class F>
  void editRecord(long rec, F edit) {
    openCustomers();
    xb::area().goTo(static_cast<uint32_t>(rec));
    ASSERT_TRUE(CARGA_CL());
    edit();
    ASSERT_TRUE(xb::area().rlock());
    REEMPLA_CL();
    xb::area().unlock();
    xb::closeAll();
  }
};

TEST_F(BufferTest, NameSplitsAtTheCommaAndSavesBackUnchanged) {
  openCustomers();
  xb::area().goTo(1);
  CARGA_CL();
  EXPECT_EQ(text("NOM_AFI2"), "GARCIA" + std::string(24, ' '));
  EXPECT_EQ(text("NOM_AFI3"), "JUAN" + std::string(16, ' '));
  EXPECT_EQ(text("OCUPACION2"), "DOCENTE          ");
  EXPECT_EQ(text("VDDR2"), "003");
  EXPECT_EQ(text("TAR22P"), "1.00 ");
  EXPECT_EQ(text("TAR22O"), "0.50 ");
  EXPECT_EQ(text("TAR_AFINI2"), "6042000000000001");
  xb::closeAll();
  editRecord(1, [] {});
  EXPECT_EQ(xb::rtrim(stored(1, "NOMBRE").str), "GARCIA, JUAN");
  EXPECT_EQ(stored(1, "OCUPACION").str, "DOCENTE          003");
  // A card customer carries the pharmacy's points per peso, whatever the buffer held.
  EXPECT_EQ(stored(1, "TAR2").str, "2    1    ");
}

TEST_F(BufferTest, NameWithoutCommaLoadsWholeAndTypedCommasBecomeBlanks) {
  openCustomers();
  xb::area().goTo(2);
  CARGA_CL();
  EXPECT_EQ(text("NOM_AFI2"), "LOPEZ ANA" + std::string(21, ' '));
  EXPECT_EQ(text("NOM_AFI2").size(), 30u);  // the field's width
  EXPECT_EQ(text("NOM_AFI3"), std::string(20, ' '));
  xb::closeAll();
  editRecord(2, [] {});
  EXPECT_EQ(xb::rtrim(stored(2, "NOMBRE").str), "LOPEZ ANA,");
  editRecord(2, [&] {
    set("NOM_AFI2", "LOPEZ,DE PAZ");
    set("NOM_AFI3", "ANA,MARIA");
  });
  EXPECT_EQ(xb::rtrim(stored(2, "NOMBRE").str), "LOPEZ DE PAZ, ANA MARIA");
}

TEST_F(BufferTest, NewRecordLoadsDefaults) {
  openCustomers();
  xb::area().goBottom();
  xb::area().skip();
  ASSERT_TRUE(xb::area().eof());
  CARGA_CL();
  EXPECT_EQ(xb::rtrim(text("NOM_AFI2")), "");
  EXPECT_EQ(text("POSICION2"), "F");
  EXPECT_EQ(text("TIPO_DOC2"), "DNI");
  EXPECT_EQ(var("ZONA2").num, 0);
  EXPECT_EQ(var("PUERTA2").num, 0);
  EXPECT_EQ(var("FEC_NAC2").jd, 0);
}

TEST_F(BufferTest, PackedFieldsCuitAndAddressLine) {
  editRecord(2, [&] {
    set("CUIT2", "  -        - ");  // what an untouched CUIT field holds
    set("OCUPACION2", "MEDICA           ");
    xb::memvars().assign("VDDR2", N(7));
    set("TAR12", "  3.00");
    set("NUMTAR12", "  15000");
    set("DESCU2", " 10.00");
    set("CALLE2", "LOS TILOS");
    xb::memvars().assign("PUERTA2", xb::Value::number(450, 5, 0));
    set("TIMBRE2", "3B");
    set("DIR2", "");
  });
  EXPECT_EQ(stored(2, "CUIT").str, std::string(13, ' '));
  EXPECT_EQ(stored(2, "OCUPACION").str, "MEDICA           007");
  EXPECT_EQ(stored(2, "TAR1").str.substr(0, 6), "  3.00");
  EXPECT_EQ(stored(2, "NUMTAR1").str, "  15000 10.00");
  EXPECT_EQ(xb::rtrim(stored(2, "DIR").str), "LOS TILOS 450 3B");
  // With an address line typed, that line is stored.
  editRecord(2, [&] {
    set("CUIT2", "20-12345678-6");
    set("DIR2", "OTRA DIRECCION 1");
  });
  EXPECT_EQ(stored(2, "CUIT").str, "20-12345678-6");
  EXPECT_EQ(xb::rtrim(stored(2, "DIR").str), "OTRA DIRECCION 1");
  EXPECT_EQ(xb::rtrim(stored(2, "CALLE").str), "LOS TILOS");
}

// Every variable of the buffer that stands for one field as it is, loaded from it and saved
// back to it: the list is the test's own, so a pair the routines leave out shows.
struct Pair {
  const char* var;
  const char* field;
};
constexpr Pair kPairs[] = {
    {"CALLE2", "CALLE"},         {"PUERTA2", "PUERTA"},     {"TIMBRE2", "TIMBRE"},
    {"ZONA2", "ZONA"},           {"DIR2", "DIR"},           {"LOCALIDAD2", "LOCALIDAD"},
    {"POSTAL2", "POSTAL"},       {"TEL2", "TEL"},           {"TEL3", "TEL_L"},
    {"TEL4", "TEL_C"},           {"MAIL2", "MAIL"},         {"POSICION2", "POSICION"},
    {"CUIT2", "CUIT"},           {"TIPO_DOC2", "TIPO_DOC"}, {"DOCUMENTO2", "DOCUMENTO"},
    {"EDAD2", "EDAD"},           {"FEC_NAC2", "FEC_NAC"},   {"SEXO2", "SEXO"},
    {"IBR2", "IBR"},             {"OS12", "OS1"},           {"OS22", "OS2"},
    {"OS32", "OS3"},             {"AF_OS12", "AF_OS1"},     {"AF_OS22", "AF_OS2"},
    {"AF_OS32", "AF_OS3"},       {"NUMTAR22", "NUMTAR2"},   {"VENTAR12", "VENTAR1"},
    {"CODTAR12", "CODTAR1"},     {"VENTAR22", "VENTAR2"},   {"CODTAR22", "CODTAR2"},
    {"OBS2", "OBS"},             {"PREPARADO2", "PREPARADO"},
};

TEST_F(BufferTest, EveryPairOfTheListLoadsAndSaves) {
  // A value of field F's type made of DIGIT: texts at full width, so that the CUIT's rule
  // keeps them (digits at both ends) and the address line counts as typed.
  auto valueFor = [](const xb::FieldInfo& f, int digit) {
    switch (f.type) {
      case 'N': return xb::Value::number(digit, f.len, f.dec);
      case 'D': return xb::Value::date(2450000 + digit);
      case 'L': return xb::Value::logical(digit % 2 == 0);
      default: return xb::Value::text(std::string(f.len, char('0' + digit)));
    }
  };
  auto same = [](const xb::Value& a, const xb::Value& b) {
    return a.typeLetter() == b.typeLetter() && (a.isText() ? a.str == b.str : a.isDate() ? a.jd == b.jd
                                                : a.isLogical() ? a.log == b.log : a.num == b.num);
  };
  const std::span<const Pair> pairs = kPairs;
  std::vector<xb::FieldInfo> fields;
  openCustomers();
  xb::area().goTo(3);
  ASSERT_TRUE(xb::area().rlock());
  for (const Pair& c : pairs) {
    const int pos = xb::area().fieldPos(c.field);
    ASSERT_NE(pos, 0) << c.field;
    fields.push_back(xb::area().fieldInfo(pos));
    xb::area().put(pos, valueFor(fields.back(), 3));
  }
  xb::area().unlock();
  xb::closeAll();

  editRecord(3, [&] {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      EXPECT_TRUE(same(var(pairs[i].var), valueFor(fields[i], 3))) << pairs[i].var << " not loaded";
      xb::memvars().assign(pairs[i].var, valueFor(fields[i], 7));
    }
  });
  for (std::size_t i = 0; i < pairs.size(); ++i)
    EXPECT_TRUE(same(stored(3, pairs[i].field), valueFor(fields[i], 7))) << pairs[i].field << " not saved";
}

TEST_F(BufferTest, WithoutCardTheTypedPointsStand) {
  editRecord(2, [&] {
    set("TAR22P", " 3.00");
    set("TAR22O", " 1.50");
  });
  EXPECT_EQ(stored(2, "TAR2").str, " 3.00 1.50");
}

TEST_F(BufferTest, TableWithoutCardFieldOpensLoadsAndSaves) {
  makeCustomers(sample(), /*withCard=*/false);
  xb::memvars().release("TAR_AFINI2");
  editRecord(1, [&] { set("NOM_AFI3", "JUAN PABLO"); });
  EXPECT_EQ(xb::memvars().find("TAR_AFINI2"), nullptr);
  EXPECT_EQ(xb::rtrim(stored(1, "NOMBRE").str), "GARCIA, JUAN PABLO");
  EXPECT_EQ(stored(1, "TAR2").str, "1.00 0.50 ");
  expectBagsInStep();
}

TEST_F(BufferTest, AWriteThroughAPartialOrderListKeepsEveryBagCurrent) {
  // A host that attached only the number's bag, as the export does.
  xb::useArea("reg_afi", {}, true, false);
  xb::area().setIndex({"reg_afi4"});
  xb::area().goTo(3);
  CARGA_CL();
  set("NOM_AFI2", "ZUBIRI");
  set("DOCUMENTO2", "99000111");
  ASSERT_TRUE(xb::area().rlock());
  REEMPLA_CL();
  xb::area().unlock();
  EXPECT_EQ(xb::area().recno(), 3u);
  EXPECT_EQ(xb::area().ordBagName(0), "reg_afi4");  // still in control
  xb::closeAll();
  expectBagsInStep();
}

}  // namespace
}  // namespace tolvo::test
