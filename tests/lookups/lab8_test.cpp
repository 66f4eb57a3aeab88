// F1 in the entry fields: the list each field opens, the keys typed back, the variables set,
// the hot keys left, and the screen, colour and work area as they were.
#include <gtest/gtest.h>

#include <filesystem>

#include "lookup_fixture.h"
#include "tolvo/base/base.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/lookups/lookups.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/functions.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/workarea.h"

namespace tolvo::test {
namespace {

constexpr int kEnter = 13, kEsc = 27, kDown = 24, kHome = 1, kDel = 7, kLeft = 19, kBS = 8, kCtrlLeft = 26;
constexpr int kF1 = 28, kF2 = -1, kF3 = -2, kF12 = -41;

// Takes the left operand by value and appends the right, so key sequences can be written as
// chars("me") + std::vector<int>{kEnter}.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// rep(kDel, 3) gives three kDel codes, and a zero count gives an empty sequence.
std::vector<int> rep(int k, int n) { return std::vector<int>(static_cast<std::size_t>(n), k); }
std::vector<int> chars(const std::string& s) {
  std::vector<int> k;
  // Casting through unsigned char keeps bytes of 0x80 and above positive, matching the key codes
  // the terminal reports for them.
  for (char c : s) k.push_back(static_cast<unsigned char>(c));
  return k;
}
std::string var(const char* name) {
  const xb::Value* v = xb::memvars().find(name);
  return v ? (v->isText() ? v->str : v->isNumber() ? xb::alltrim(std::to_string(v->num)) : "?") : "<none>";
}

using LookupCases = LookupTest;

// The first screen seen while waiting that shows TEXT on any row.
#define seen(text) seenAnywhere(*keys, text)
// Checks rows 0 to 24 of every captured screen. The returned pointer points into k.seen, so it is
// only usable until the spy's screens are cleared.
const xb::term::Screen* seenAnywhere(const SpyBackend& k, const std::string& t) {
  for (const xb::term::Screen& s : k.seen)
    for (int row = 0; row < 25; ++row)
      if (s.rowText(row).find(t) != std::string::npos) return &s;
  return nullptr;
}

// The frame's promises: screen, colour and work area as before, F1 bound to the look-up.
void expectRestored(const F1Result& r) {
  // r.ran shows the look-up actually ran. The remaining checks compare the snapshots taken before
  // and after it.
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.screenAfter, r.screenBefore) << "screen not restored";
  EXPECT_EQ(r.colourAfter, r.colourBefore);
  EXPECT_EQ(r.aliasAfter, r.aliasBefore);
  // After any look-up, F1 must still run LAB8, so a routine that rebinds F1 has to restore it.
  EXPECT_EQ(con::keyRoutine(kF1), "LAB8");
}

// Each case opens the field's list with the same four-space value and replays its list keys. The
// case then compares the keys the look-up typed back into the entry field.
TEST_F(LookupCases, OrdinaryFieldsTypeTheirCodesBack) {
  struct Case {
    const char* field;
    std::vector<int> listKeys;
    std::vector<int> typed;
  };
  const std::vector<Case> cases = {
      // Typed search, then Enter: department MEDICAMENTOS is 1.
      {"DEPTO2", chars("me") + std::vector<int>{kEnter}, rep(kLeft, 3) + rep(kDel, 3) + chars("   1")},
      {"DEP1", {kEnter}, rep(kLeft, 3) + rep(kDel, 3) + chars("   3")},  // ACCESORIOS first by name
      {"ID_ENTI2", chars("pa") + std::vector<int>{kEnter}, rep(kLeft, 3) + chars("0025")},
      {"GRUPO2", {kDown, kEnter}, chars(" 2") + std::vector<int>{kEnter} + chars(" 1") + std::vector<int>{kEnter}},
      {"GRUPO_FP2", {kEnter}, std::vector<int>{kHome} + chars("CONTADO   ")},
      {"MANDAT2", {kEnter}, chars("MANDATARIA NORTE    ")},
      {"C_PROV", {kDown, kEnter}, std::vector<int>{kHome} + chars("04") + std::vector<int>{kEnter}},
      {"ID_CAT2", {kDown, kEnter}, std::vector<int>{kLeft} + chars("02")},
      {"MADRE2", {kEsc}, {}},
      {"PPVV", {kDown, kEnter}, std::vector<int>{kHome} + chars("4")},
      {"TIGA", chars("s") + std::vector<int>{kEnter}, rep(kDel, 3) + std::vector<int>{kHome} + chars("  3")},
      {"LUG_MAT", {kEnter}, std::vector<int>{kHome} + chars("MP ") + std::vector<int>{kEnter}},
      {"ID_AGRUPA2", {kEnter}, std::vector<int>{kHome} + chars(" 2")},
      {"TIPO_ANU2", {kEnter}, std::vector<int>{kCtrlLeft} + chars("001") + std::vector<int>{kEnter}},
      {"ON_LINE2", {kEnter}, std::vector<int>{kHome} + chars("FARMALINK           ")},
      {"CRITERIO", {kDown, kEnter}, std::vector<int>{kHome} + rep(kDel, 230) + chars("ROTACION")},
      {"LOCALIDAD2", chars("r") + std::vector<int>{kEnter}, std::vector<int>{kHome} + chars("ROSARIO             ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // The third argument is the key script the list consumes; whatever keys the look-up pushes
    // back are recorded in r.typed.
    const F1Result r = pressF1(c.field, xb::Value::text("    "), c.listKeys);
    EXPECT_EQ(r.typed, c.typed);
    expectRestored(r);
  }
}

TEST_F(LookupCases, FamilyListsAppendCodeAndComma) {
  F1Result r = pressF1("FAM_RECH2", xb::Value::text(std::string(20, ' ')), {kEnter});
  ASSERT_FALSE(r.typed.empty());
  // Family codes end with a comma, so successive picks build a comma-separated list in the field.
  EXPECT_EQ(r.typed.back(), ',');
  r = pressF1("FAMILIA2", xb::Value::text("     "), {kEnter});
  // Five keys means the code alone, right-aligned in five characters, with no cursor keys in
  // front.
  EXPECT_EQ(r.typed.size(), 5u) << "the code right-aligned in 5";
  expectRestored(r);
}

TEST_F(LookupCases, TypedBackIntoTheFieldKeyByKey) {
  // The trailing kF1 and true make the typed keys reach the variable itself, so the check reads
  // DEPTO2's final value rather than r.typed.
  const F1Result r = pressF1("DEPTO2", xb::Value::text("  99"), chars("ve") + std::vector<int>{kEnter}, kF1, true);
  EXPECT_EQ(var("DEPTO2"), "   5") << "VENTA LIBRE typed over the old code";
  expectRestored(r);
}

TEST_F(LookupCases, NotAdmittedChangesNothing) {
  // The binding is set to something other than LAB8 first, so the test can show a refused field
  // leaves it untouched.
  con::setKeyRoutine(kF1, "LAB8_T");
  const F1Result r = pressF1("OTRO_CAMPO", xb::Value::text("x"), {});
  EXPECT_TRUE(r.typed.empty());
  EXPECT_EQ(con::keyRoutine(kF1), "LAB8_T") << "the binding stays as it was";
  EXPECT_EQ(r.screenAfter, r.screenBefore);
}

TEST_F(LookupCases, EmptyTableEndsAtOnceWithALowTone) {
  // An empty criterio table means the list has no rows to show before any key is read.
  makeTable("criterio", {{"ID_CRI", 'C', 30, 0}}, {});
  const F1Result r = pressF1("CRITERIO", xb::Value::text(" "), {});
  EXPECT_TRUE(r.typed.empty());
  ASSERT_FALSE(keys->tones.empty());
  // 294 is the frequency the suite treats as the low tone, also sounded when moving past the top
  // of a list.
  EXPECT_EQ(keys->tones.back().freq, 294);
  expectRestored(r);
}

TEST_F(LookupCases, HostTablesStayOpenAndCallerAreaComesBack) {
  openHost("fpago");
  openHost("seccion");
  openHost("producto");  // the caller's area
  F1Result r = pressF1("FPAGO3", xb::Value::text("    "), {kEnter});
  EXPECT_EQ(r.typed[0], kHome);
  // A nonzero select number means FPAGO is still open: a table the host opened is left open by the
  // look-up.
  EXPECT_NE(xb::workAreas().selectNumber("FPAGO"), 0);
  expectRestored(r);
  r = pressF1("SECCION2", xb::Value::text("    "), {kEnter});
  EXPECT_EQ(r.typed, std::vector<int>{kHome} + chars("MOSTRADOR           "));
  expectRestored(r);
  // The current area must return to the last one the host opened, even after two look-ups that
  // selected other tables.
  EXPECT_EQ(xb::area().alias(), "PRODUCTO");
  // The own tables are closed again.
  r = pressF1("DEPTO2", xb::Value::text("    "), {kEsc});
  // DEPTOS is opened by the look-up itself, so it is expected closed again, even when the list
  // ends with Esc.
  EXPECT_EQ(xb::workAreas().selectNumber("DEPTOS"), 0);
  EXPECT_TRUE(r.typed.empty());
}

TEST_F(LookupCases, ConceptTypedEvenAfterEscAndTagPutsRecordBack) {
  openHost("concepto", {"concepto"});
  // With order 1 active and the record pointer on record 2, the list starts from where the table
  // stands.
  xb::area().setOrder(1);
  xb::area().goTo(2);
  F1Result r = pressF1("CONCEPTO2", xb::Value::text("   "), {kEsc});
  // The list starts where the table is: INTERESES (7), under the highlight at Esc.
  EXPECT_EQ(r.typed, rep(kLeft, 3) + chars("007"));
  r = pressF1("CONCEPTO3", xb::Value::text("   "), {kDown, kEnter});
  // After kDown, record 7 is still the one typed, which shows the list did not start at the top.
  // The CONCEPTO3 variant adds a trailing comma.
  EXPECT_EQ(r.typed, chars("007,"));
  EXPECT_EQ(xb::area("CONCEPTO").indexOrd(), 1);
  xb::area("CONCEPTO").goTo(3);
  // direct runs a list by its tag instead of by field. Esc leaves the record where it was (3),
  // while Enter moves the pointer to the chosen record.
  r = direct("concepto", {kDown, kEsc});
  EXPECT_EQ(xb::area("CONCEPTO").recno(), 3u);
  r = direct("concepto", {kDown, kEnter});
  EXPECT_EQ(xb::area("CONCEPTO").recno(), 1u) << "GASTOS BANCARIOS, after ALQUILER by description";
  EXPECT_TRUE(r.typed.empty());
}

TEST_F(LookupCases, TagsSetTheHostsVariables) {
  openHost("producto", {"producto"});
  openHost("mono", {"mono1"});
  openHost("laborats", {"laborats"});
  openHost("familias", {"familia1"});
  direct("vermo", {kDown, kEnter});
  // Tag lists write their pick into the host's variables rather than typing keys, so the check
  // reads the host directly.
  EXPECT_EQ(host().MONI.num(), 2);
  direct("verfa", {kEnter});
  EXPECT_EQ(host().FAMIL.num(), 1);
  F1Result r = direct("verla", {kEsc});
  // The registry is left in order 1 whatever key ended the list.
  EXPECT_EQ(xb::area("LABORATS").indexOrd(), 1) << "order 1 also after Esc";
  direct("fla_stat", {kDown, kEsc});
  EXPECT_EQ(host().LA_FLA.text(), "LABORA") << "set also after Esc";
  EXPECT_EQ(con::keyRoutine(kF1), "LAB8");
}

TEST_F(LookupCases, FilterListBuildsItsBagPrivately) {
  const F1Result r = pressF1("FILTRO2", xb::Value::text("   "), {kEnter});
  // kCtrlLeft, three kDel presses and " 12": the filter number right-aligned in three characters.
  EXPECT_EQ(r.typed, std::vector<int>{kCtrlLeft} + rep(kDel, 3) + chars(" 12"));
  EXPECT_EQ(host().TIPO_FILT.text(), "I");
  EXPECT_EQ(host().QUE_TABX.text(), "LD");
  EXPECT_EQ(xb::rtrim(host().NOM_FILT.text()), "LABORATORIOS PROPIOS");
  // The filter list must build any index it needs somewhere other than the shared filtros.cdx.
  EXPECT_FALSE(std::filesystem::exists(dir / "filtros.cdx")) << "the shared bag is never rewritten";
  expectRestored(r);
}

TEST_F(LookupCases, GlnOfTheSupplierOnlyAndNoneWithoutCuit) {
  openHost("proveenc", {"proveenc"});
  // The CUIT is stored with dashes, and the list must match the supplier's GLN entries by it.
  setField("PROVEENC", "CUIT", xb::Value::text("30-50001234-6"));  // DROGUERIA DEL SUD's, as the register holds it
  F1Result r = pressF1("GLN_PROV2", xb::Value::text(std::string(13, ' ')), {kDown, kEnter});
  EXPECT_EQ(r.typed, std::vector<int>{kHome} + chars("7790000000024"));
  expectRestored(r);
  setField("PROVEENC", "CUIT", xb::Value::text(" "));
  r = pressF1("GLN_PROV2", xb::Value::text(std::string(13, ' ')), {kEnter});
  // A blank CUIT must match nothing rather than every row with an empty key.
  EXPECT_TRUE(r.typed.empty()) << "a supplier without CUIT lists nothing";
  expectRestored(r);
}

TEST_F(LookupCases, RateOfTheCustomersCuit) {
  // The first rate is the first customer's with a CUIT, kept without dashes.
  xb::useArea("cuites", {}, true, true);
  // Reads the first customer's undashed CUIT so the test does not depend on fixture contents.
  const std::string digits = xb::area().get("CUIT").str;
  xb::area().close();
  // Inserts dashes as 2-8-1 digits. For example, "30500012346" becomes "30-50001234-6", the form
  // the host variable holds.
  host().CUIT2 = digits.substr(0, 2) + "-" + digits.substr(2, 8) + "-" + digits.substr(10, 1);
  F1Result r = pressF1("TAR12", xb::Value::text("      "), {});
  // Eight backspaces clear the rate field, then two values are typed, each confirmed with Enter.
  // No list keys are given, because a single match is taken at once.
  EXPECT_EQ(r.typed, std::vector<int>{kHome} + rep(kBS, 8) + chars("  3.50") + std::vector<int>{kEnter} +
                         chars("50.00") + std::vector<int>{kEnter});
  ASSERT_FALSE(keys->tones.empty());
  EXPECT_EQ(keys->tones.back().freq, 3000);
  // The confirming tone is 3000 for two ticks, unlike the single low tone of failures.
  EXPECT_EQ(keys->tones.back().ticks, 2);
  host().CUIT2 = std::string(13, ' ');
  r = pressF1("TAR12", xb::Value::text("      "), {});
  EXPECT_TRUE(r.typed.empty()) << "an empty CUIT is no customer's rate";
  expectRestored(r);
}

TEST_F(LookupCases, AccountListSwitchesOrderWithF3) {
  makeTable("cta_enc", {{"CUENTA", 'C', 6, 0}, {"SUBCTA", 'N', 8, 0}, {"NOMBRE", 'C', 20, 0}, {"ULTSAL", 'N', 12, 2}},
            {{T("12"), N(3), T("ZAPATA"), N(0)}, {T("12"), N(7), T("ALVAREZ"), N(0)}, {T("40"), N(1), T("MEDINA"), N(0)}});
  // Order 1 keys on the account plus its sub-account padded to eight, and order 2 on the
  // upper-cased name.
  makeIndex("cta_enc", "cuenta+str(subcta,8)", "cuenta", "cta_enc");
  makeIndex("cta_enc", "upper(nombre)", "nombre", "cta_enc");
  openHost("cta_enc", {"cta_enc"});
  // F3 is bound beforehand to show the list takes it over while running and releases it afterwards
  // rather than restoring PUT_NADA.
  con::setKeyRoutine(kF3, "PUT_NADA");
  F1Result r = pressF1("CUENTA2", xb::Value::text("      "), chars("12+7") + std::vector<int>{kEnter});
  // Order 2 (by name) controls: "12+7" matches no name, the pointer is at the end.
  r = pressF1("CUENTA22", xb::Value::text("      "), std::vector<int>{kF3} + chars("12+7") + std::vector<int>{kEnter});
  // str(7,8) right-aligns 7 in eight places, giving "       7", and the account is padded to its
  // six-character width.
  EXPECT_EQ(r.typed, std::vector<int>{kHome} + chars("12    ") + std::vector<int>{kEnter} + chars("       7"));
  // Row 23 shows the order in force and the F3 prompt after the switch.
  EXPECT_NE(keys->seenWith(23, "Orden: Cuenta + Sub-Cuenta    F3: Cambia"), nullptr);
  EXPECT_EQ(con::keyRoutine(kF3), "") << "F3 stays released";
  // The switch with F3 lasts only during the browse: the table is back in order 1 afterwards.
  EXPECT_EQ(xb::area("CTA_ENC").indexOrd(), 1);
  r = pressF1("CUENTA3", xb::Value::text("      "), {kEnter});
  EXPECT_EQ(r.typed, std::vector<int>{kHome} + chars("12    ")) << "ALVAREZ, first by name";
}

TEST_F(LookupCases, FormularyListPrintsToThePrinter) {
  openPlan(3);
  // The F12 'S' Enter sequence asks for printing and answers the question with S. Esc then closes
  // the list without typing anything.
  F1Result r = direct("VADEVI", {kF12, 'S', kEnter, kEsc});
  EXPECT_TRUE(r.typed.empty());
  EXPECT_EQ(con::keyRoutine(kF12), "MIRA_MEMO");
  EXPECT_NE(keys->seenWith(9, " <F12> Imprime "), nullptr);
  EXPECT_NE(keys->seenWith(9, " Exclusiones "), nullptr);
  ASSERT_EQ(rec->printed.size(), 1u);
  const std::string& p = rec->printed[0];
  EXPECT_NE(p.find(xb::cp850("Vademécum de Exclusiones de PAMI AMBULATORIO")), std::string::npos) << p;
  EXPECT_NE(p.find("AMOXICILINA 500 X 16              50.000     0.000     0.000 A    1014 LABORATOR"), std::string::npos) << p;
  // '\x0c' is a form feed, expected at least once in the printed output.
  EXPECT_NE(p.find('\x0c'), std::string::npos);
  // The temporary index used for the printout must not be left on disk.
  EXPECT_FALSE(std::filesystem::exists(dir / "vadetmp.cdx"));
  expectRestored(r);
}

TEST_F(LookupCases, PlanListTypesThePlanNumber) {
  openPlan(1);
  host().SUSU = "07";
  F1Result r = pressF1("LIQ", xb::Value::text("     "), {kEnter});
  // SUSU is reset to "00" when the plan list is chosen, overwriting the "07" set just before.
  EXPECT_EQ(host().SUSU.text(), "00");
  ASSERT_EQ(r.typed.size(), 5u);
  EXPECT_EQ(r.typed.back(), ' ');
  EXPECT_EQ(xb::area("LIQUIDA").indexOrd(), 1);
  expectRestored(r);
  host().SUSU = "11";
  r = pressF1("LIQUID", xb::Value::text("    "), {kEnter});
  // The LIQUID variant clears six characters first and ends with Enter, unlike LIQ's five keys
  // ending in a space.
  EXPECT_EQ(std::vector<int>(r.typed.begin(), r.typed.begin() + 7), std::vector<int>{kHome} + rep(kDel, 6));
  EXPECT_EQ(r.typed.back(), kEnter);
  // Plan 5 lists the codes 07 and 11: not suspended for "11"; the others hold no codes.
  EXPECT_NE(seen("Ok        "), nullptr);
  EXPECT_NE(seen(xb::cp850("Liquidación")), nullptr);
}

// A hot key run during the browse reads the list's columns in CAM and, for the plan list,
// their headings in CAM2.
TEST_F(LookupCases, HotKeysDuringTheBrowseSeeTheColumns) {
  constexpr int kF10 = -9;
  std::vector<std::string> cam, cam2;
  // Collects a memory array's elements as text, with "?" for non-text elements. A missing variable
  // or one that is not an array gives an empty vector.
  auto texts = [](const char* name) {
    std::vector<std::string> out;
    const xb::Value* v = xb::memvars().find(name);
    if (v && v->isArray())
      for (const xb::Value& t : *v->arr) out.push_back(t.isText() ? t.str : "?");
    return out;
  };
  // The spy copies CAM and CAM2 at the moment the hot key runs, during the browse, since they may
  // not exist afterwards.
  xb::registerFunction("CAM_SPY", [&](std::span<xb::Value>) {
    cam = texts("CAM");
    cam2 = texts("CAM2");
    return xb::Value();
  });
  con::setKeyRoutine(kF10, "CAM_SPY");
  openPlan(1);
  pressF1("LIQ", xb::Value::text("     "), {kF10, kEnter});
  ASSERT_EQ(cam.size(), 4u);
  EXPECT_EQ(cam[0], "descrip");
  EXPECT_EQ(cam[3], "codigo");
  EXPECT_EQ(cam2, (std::vector<std::string>{xb::cp850("Liquidación"), "Mandataria", "Estado", xb::cp850("Código")}));

  // A list without headings of its own: the columns alone.
  openHost("reg_afi", {"reg_afi2", "reg_afi4", "reg_afi1", "reg_afi3", "reg_afi5", "reg_afi6", "reg_afi7", "reg_afi8"});
  // Seeding both with a marker shows the spy really ran. An empty cam2 then means no CAM2 array
  // was present during the browse.
  cam = cam2 = {"unseen"};
  pressF1("CODCLI2", xb::Value::number(0, 6, 0), {kF10, kEsc});
  EXPECT_FALSE(cam.empty());
  EXPECT_NE(cam, std::vector<std::string>{"unseen"});
  EXPECT_TRUE(cam2.empty());
}

TEST_F(LookupCases, CustomerCodeByTheKeyThatOpenedIt) {
  openHost("reg_afi", {"reg_afi2", "reg_afi4", "reg_afi1", "reg_afi3", "reg_afi5", "reg_afi6", "reg_afi7", "reg_afi8"});
  // Opening with F2 instead of F1 selects the registry's order 2. The eight keys are the
  // seven-wide number plus Enter.
  F1Result r = pressF1("CODCLI2", xb::Value::number(0, 7, 0), {kEnter}, kF2);
  ASSERT_EQ(r.typed.size(), 8u);
  EXPECT_EQ(r.typed.back(), kEnter);
  EXPECT_EQ(xb::area("REG_AFI").indexOrd(), 2);
  EXPECT_NE(keys->seenWith(10, "DIR"), nullptr);
  // Only some keys stay on LAB8, while -3, -7 and -8 are handed to MODICLI2, so this list leaves
  // different bindings from the others.
  for (int k : {28, -1, -2, -4, -5, -6}) EXPECT_EQ(con::keyRoutine(k), "LAB8") << k;
  for (int k : {-3, -7, -8}) EXPECT_EQ(con::keyRoutine(k), "MODICLI2") << k;
  EXPECT_EQ(r.screenAfter, r.screenBefore);
}

TEST_F(LookupCases, AffiliateRegistryAndMemberList) {
  openPlan(1);  // PAD_AFI "AFILIA1/I"
  F1Result r = pressF1("NROAFI2", xb::Value::text(std::string(20, ' ')), {kDown, kEnter});
  EXPECT_EQ(r.typed, std::vector<int>{kHome} + chars("100300              "));
  EXPECT_EQ(host().NOMB2.text(), "LOPEZ ANA MARIA          ");
  // Row 23 carries the chosen record's remark from the registry.
  EXPECT_NE(keys->seenWith(23, "CREDENCIAL VENCIDA"), nullptr) << "the registry's remark on row 23";
  for (int k : {28, -1, -2}) EXPECT_EQ(con::keyRoutine(k), "LAB8");
  expectRestored(r);
  // F3: the plan's own member list, opened at the typed member.
  r = pressF1("NROAFI2", xb::Value::text("100300"), {kEnter}, kF3);
  EXPECT_EQ(r.typed, std::vector<int>{kHome} + rep(kDel, 20) + chars("100300") + std::vector<int>{kEnter});
  EXPECT_EQ(xb::rtrim(host().NOMB2.text()), "LOPEZ ANA");
  r = pressF1("NROAFI2", xb::Value::text("999"), {kEsc}, kF3);
  // An unknown member number shows the not-found message.
  EXPECT_NE(seen("Afiliado Inexistente!!!"), nullptr);
}

// The plan's own lists (F3): the number typed over the field, and the name typed into the
// next field where the plan notes it in ANOTA ('2' members, '5' prescribers), else set in the
// host's variable.
TEST_F(LookupCases, PlanListsTypeTheNameWhereThePlanNotesIt) {
  openPlan(1);
  const struct {
    const char* field;
    const char* typedIn;
    const char* anota;
    const char* number;
    const char* name;
    bool nameTyped;
  } cases[] = {
      {"NROAFI2", "100300", "2", "100300", "LOPEZ ANA", true},
      {"NROAFI2", "100300", " ", "100300", "LOPEZ ANA", false},
      {"MATRIC2", "5678", "5", "5678", "DR. GOMEZ PEDRO", true},
      {"MATRIC2", "5678", "2", "5678", "DR. GOMEZ PEDRO", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " ANOTA " + c.anota);
    // ANOTA decides the outcome. '2' types the member name and '5' the prescriber name into the
    // next field, and any other value sets the host variable instead.
    setField("LIQUIDA", "ANOTA", xb::Value::text(c.anota));
    host().NOMB2 = std::string(25, ' ');
    host().NOMMED2 = std::string(25, ' ');
    const F1Result r = pressF1(c.field, xb::Value::text(c.typedIn), {kEnter}, kF3);
    std::vector<int> want = std::vector<int>{kHome} + rep(kDel, 20) + chars(c.number) + std::vector<int>{kEnter};
    // When the name is typed, it repeats the number's pattern: kHome, 20 kDel, the text and Enter.
    if (c.nameTyped) want = want + std::vector<int>{kHome} + rep(kDel, 20) + chars(c.name) + std::vector<int>{kEnter};
    EXPECT_EQ(r.typed, want);
    const std::string hostName = std::string(c.field) == "NROAFI2" ? host().NOMB2.text() : host().NOMMED2.text();
    // A typed name must leave the host variable blank. Otherwise the variable holds the name.
    EXPECT_EQ(xb::rtrim(hostName), c.nameTyped ? "" : c.name);
    EXPECT_EQ(xb::workAreas().selectNumber(std::string(c.field) == "NROAFI2" ? "af_item" : "me_item"), 0)
        << "the list's table closed";
    expectRestored(r);
  }
}

TEST_F(LookupCases, RegistryNamesThatMustNotBeFollowed) {
  openPlan(1);
  // Each value must be refused: one climbs out of the directory, one is a wildcard, one names no
  // file, and the last collides with an open alias.
  for (const char* name : {"..\\..\\X", "AFIL*", "NOHAY", "LIQUIDA"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "LIQUIDA") {
      // A registry whose alias is taken by an open table.
      std::filesystem::copy_file(dir / "PLG/AFILIADO/afilia1.dbf", dir / "PLG/AFILIADO/liquida.dbf");
    }
    setField("LIQUIDA", "PAD_AFI", xb::Value::text(name));
    keys->seen.clear();
    const F1Result r = pressF1("NROAFI2", xb::Value::text(std::string(20, ' ')), {});
    EXPECT_TRUE(r.typed.empty());
    EXPECT_NE(seen("Imposible Abrir el Archivo \\plg\\afiliado\\"), nullptr);
    EXPECT_EQ(con::keyRoutine(kF1), "LAB8");
    // After a refused registry, the current area is still the plan table LIQUIDA.
    EXPECT_EQ(xb::area().alias(), "LIQUIDA");
  }
  // No registry named: nothing at all.
  setField("LIQUIDA", "PAD_AFI", xb::Value::text(" "));
  keys->seen.clear();
  const F1Result r = pressF1("NROAFI2", xb::Value::text(std::string(20, ' ')), {});
  // A blank PAD_AFI shows no error and leaves the screen as it was.
  EXPECT_EQ(seen("Imposible"), nullptr);
  EXPECT_EQ(r.screenAfter, r.screenBefore);
}

TEST_F(LookupCases, DoctorRegistrySetsTheLicence) {
  openPlan(1);  // PAD_MED "MEDICOS1", prefixes MN MP
  // Each case picks a different doctor; the expected licence shows which prefix, if any, is taken.
  const struct { std::vector<int> keys; const char* matric; const char* clin; } cases[] = {
      // The last Enter ends the entry field.
      {{kEnter, kEnter}, "MN1234      ", "CL01  "},                     // GOMEZ: national licence
      {{kDown, kEnter, kEnter}, "MP5678      ", "      "},              // PEREZ: provincial only
      {{kDown, kDown, kEnter, kEnter}, "MN0       ", "      "},         // RUIZ: neither
      {{kDown, kDown, kDown, kEnter, kEnter}, "", "      "},            // 9999999999: nothing
  };
  for (const auto& c : cases) {
    host().MATRIC2 = std::string(12, ' ');
    host().CLIN2 = std::string(6, ' ');
    const F1Result r = pressF1("MATRIC2", xb::Value::text(std::string(12, ' ')), c.keys);
    // This list sets MATRIC2 directly instead of typing keys, and CLIN2 receives the clinic when
    // the doctor has one.
    EXPECT_TRUE(r.typed.empty()) << "nothing typed: the variable is set";
    EXPECT_EQ(xb::rtrim(var("MATRIC2")), xb::rtrim(c.matric));
    EXPECT_EQ(host().CLIN2.text(), c.clin);
    expectRestored(r);
  }
  // A licence already entered stays.
  F1Result r = pressF1("MATRIC2", xb::Value::text("MN777       "), {kEnter, kEnter});
  // A non-blank licence is kept as it was, even after the list is confirmed.
  EXPECT_EQ(var("MATRIC2"), "MN777       ");
}

TEST_F(LookupCases, EscRefusedOnAnObligedPrescriberList) {
  openPlan(1);
  // The "/O" suffix makes the prescriber list obligatory, so Esc cannot leave it.
  setField("LIQUIDA", "PAD_MED", xb::Value::text("MEDICOS1/O"));
  host().MATRIC2 = std::string(12, ' ');
  const F1Result r = pressF1("MATRIC2", xb::Value::text(std::string(12, ' ')), {kDown, kEsc, kEnter, kEnter});
  // Esc is refused with the 3000 tone and moves to the first record. The following Enter then
  // chooses that first doctor.
  EXPECT_EQ(xb::rtrim(var("MATRIC2")), "MN1234") << "Esc went to the first record; Enter chose it";
  EXPECT_EQ(keys->tones.back().freq, 3000);
  expectRestored(r);
}

TEST_F(LookupCases, ClinicOfThePlan) {
  openPlan(3);  // FAM_ADVE ends in CLINICAS1
  const F1Result r = pressF1("CLIN2", xb::Value::text("      "), {kDown, kEnter});
  EXPECT_EQ(r.typed, std::vector<int>{kHome} + chars("CL0001")) << "SANATORIO CENTRAL, second by name";
  expectRestored(r);
}

}  // namespace
}  // namespace tolvo::test

namespace tolvo::test {
namespace {

// A separate suite name sharing LookupTest's fixture.
class MoreLookupCases : public LookupTest {};

// Concatenates any number of key sequences in order.
std::vector<int> seq(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(MoreLookupCases, SuiteTablesOpenedAndClosedByTheCase) {
  struct Case {
    const char* field;
    std::vector<int> listKeys;
    std::vector<int> typed;
  };
  const std::vector<Case> cases = {
      {"CODIGO2", seq({{'m', 'o'}, {13}}), seq({{6, 1}, {'D', 'R', 'O', 'G', '0', '2'}, {13}})},
      {"QUE_SU", {24, 13}, seq({{19, 19}, {'0', '5'}})},
      {"MADRE2", {'g', 'a', 13}, seq({{1}, {'C', '0', '0', '0', '0', '5'}})},
      {"VVDD", {'c', 'a', 13}, seq({{1}, {' ', ' ', '3'}})},
      {"FPAGO2", {'e', 'f', 13}, seq({{1}, {'E', 'F', 'V', 'O'}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const F1Result r = pressF1(c.field, xb::Value::text("      "), c.listKeys);
    EXPECT_EQ(r.typed, c.typed);
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.screenAfter, r.screenBefore);
    EXPECT_EQ(r.aliasAfter, r.aliasBefore);
    EXPECT_EQ(con::keyRoutine(28), "LAB8");
    // Each of these tables is opened by a case itself and must be closed when it ends.
    for (const char* t : {"PROVEENC", "SUCURSAL", "CTA_MAD", "ACCESO2", "FPAGO"})
      EXPECT_EQ(xb::workAreas().selectNumber(t), 0) << t << " left open";
  }
  const F1Result r = pressF1("CALLE2", xb::Value::text(std::string(35, ' ')), {'s', 'a', 13});
  EXPECT_EQ(r.typed, seq({{1}, chars("SAN MARTIN" + std::string(25, ' '))}));
}

TEST_F(MoreLookupCases, SupplierTableOfTheHostStaysOpen) {
  openHost("proveenc", {"proveenc", "proveen2"});
  const F1Result r = pressF1("COD_PROV2", xb::Value::text("      "), {'m', 'o', 13});
  EXPECT_EQ(r.typed, seq({{6, 1}, chars("DROG02"), {13}}));
  EXPECT_EQ(xb::area("PROVEENC").indexOrd(), 1);
  // ABIERTO belongs to the case, so it must not outlive the look-up.
  EXPECT_EQ(xb::memvars().find("ABIERTO"), nullptr) << "the case's own variable ends with it";
}

TEST_F(MoreLookupCases, PresentationSetsPeriodPlansAndTypesItsNumber) {
  const F1Result r = pressF1("ID_PRES2", xb::Value::text("      "), {13});
  // Six backspaces clear the field before the six-digit presentation number and Enter.
  EXPECT_EQ(r.typed, seq({rep(8, 6), chars("005001"), {13}}));
  EXPECT_EQ(host().CUAL.text(), "O");
  EXPECT_EQ(host().LIQ.text().substr(0, 10), "0001 0003 ");
  EXPECT_EQ(host().PERI_2.text(), "202612");
  EXPECT_EQ(xb::workAreas().selectNumber("PRESITEM"), 0);
  EXPECT_EQ(r.screenAfter, r.screenBefore);
}

TEST_F(MoreLookupCases, SupplierDocumentsFromTheEntryScreensSupplier) {
  host().COD_PROV2 = "DROG01";
  const F1Result r = pressF1("FACTURA2", xb::Value::text(std::string(13, ' ')), {13});
  ASSERT_GT(r.typed.size(), 16u);
  // The first 15 keys are kHome, 13 kDel and kHome again, clearing the 13-character field before
  // typing.
  EXPECT_EQ(std::vector<int>(r.typed.begin(), r.typed.begin() + 15), seq({{1}, rep(7, 13), {1}}));
  EXPECT_EQ(r.typed.back(), 13);
  EXPECT_FALSE(xb::alltrim(host().TIPO22.text()).empty());
  // Soft seek is expected on after the look-up, not switched back off.
  EXPECT_TRUE(xb::rt().set.softseek) << "soft seek stays on";
}

TEST_F(MoreLookupCases, CurrentWorkAreaLists) {
  openHost("acceso2", {"acceso21"});
  xb::area().goTo(2);
  F1Result r = pressF1("QUIEN", xb::Value::text(" "), {13});
  // QUIEN lists from the first record even though the pointer was moved to record 2.
  EXPECT_EQ(r.typed, seq({{1}, chars("ENCARGADA" + std::string(16, ' '))})) << "from the first record";
  xb::area().goTo(2);
  r = pressF1("LAB2", xb::Value::text(" "), {13});
  // LAB2 starts from the current record, so the same goTo(2) yields record 2's code.
  EXPECT_EQ(r.typed, seq({{1}, chars("  2"), {13}})) << "from where the pointer is";
  EXPECT_EQ(xb::area().alias(), "ACCESO2");
}

}  // namespace
}  // namespace tolvo::test

namespace tolvo::test {
namespace {

using PlanLookupCases = LookupTest;

TEST_F(PlanLookupCases, RowsThatReadThePlanOrSetTheHostsVariables) {
  openPlan(1);  // PADRON P001, COD_PLAN "   1"
  F1Result r = pressF1("TIPO_REC2", xb::Value::text("     "), {kDown, kEnter});
  // Only the plan's receipt types are offered, so kDown lands on type 2.
  EXPECT_EQ(r.typed, std::vector<int>{kHome} + rep(kDel, 5) + chars("2")) << "only the plan's receipt types";
  r = pressF1("GRUPO_L", xb::Value::text(std::string(30, ' ')), {'o', kEnter});
  EXPECT_EQ(r.typed, chars("OSDE" + std::string(26, ' ')) + std::vector<int>{kEnter});
  // LIQ becomes the selected plan codes followed by 2000 spaces of padding.
  EXPECT_EQ(host().LIQ.text(), "1    2" + std::string(2000, ' '));
  EXPECT_EQ(keys->tones.back().freq, 3000);
  openHost("mono", {"mono1"});
  openHost("producto", {"producto"});
  r = pressF1("MONO2", xb::Value::text("     "), {kEnter});
  EXPECT_EQ(r.typed, chars("1") + std::vector<int>{kEnter});
  expectRestored(r);
}

TEST_F(PlanLookupCases, MonodrugListInNameOrderSeeksWhatIsTyped) {
  openHost("mono", {"mono2"});
  openHost("producto", {"producto"});
  const F1Result r = pressF1("MONO2", xb::Value::text("     "), chars("cl") + std::vector<int>{kEnter});
  // In name order the typed text is sought, so "cl" reaches the monodrug with code 8.
  EXPECT_EQ(r.typed, chars("8") + std::vector<int>{kEnter}) << "CLONAZEPAM";
  expectRestored(r);
}

TEST_F(PlanLookupCases, AffiliateRegistryNamedByTheHost) {
  openPlan(2);  // no registry of its own
  // With no registry in the plan, the host's COS_L_PADR names the one to open.
  host().COS_L_PADR = "afilia1";
  host().NOMB2 = "SIN CAMBIO";
  const F1Result r = pressF1("NROAFI32", xb::Value::text(std::string(20, ' ')), {kEnter});
  EXPECT_EQ(r.typed, std::vector<int>{kHome} + chars("100200" + std::string(14, ' ')));
  EXPECT_EQ(host().NOMB2.text(), "SIN CAMBIO") << "NROAFI32 takes no name";
  expectRestored(r);
}

TEST_F(PlanLookupCases, SearchTextGrowsShrinksAndClears) {
  // keepAll keeps every intermediate screen, so each state of the search text can be found.
  keys->keepAll = true;
  const F1Result r = pressF1("DEPTO2", xb::Value::text("    "), {'p', 'e', kBS, 'x', kBS, kBS, kEsc});
  // Row 24 shows the search text: "PE", then after backspace "P", then "PX". The final two
  // backspaces clear it.
  EXPECT_NE(keys->seenWith(24, "PE"), nullptr);
  EXPECT_NE(keys->seenWith(24, "PX"), nullptr);
  EXPECT_TRUE(r.typed.empty());
  EXPECT_TRUE(xb::rt().set.exact) << "a typed search leaves exact comparison on";
  // Moving past the top sounds the low tone.
  keys->tones.clear();
  // Key 5 at the top of the list goes past it, and the first tone sounded must be the low one.
  pressF1("DEPTO2", xb::Value::text("    "), {5, kEsc});
  ASSERT_FALSE(keys->tones.empty());
  EXPECT_EQ(keys->tones.front().freq, 294);
}

}  // namespace
}  // namespace tolvo::test
