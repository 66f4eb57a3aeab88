// The capture dialog driven by queued keys: a scan that carries everything, scans that lack
// the lot or the expiry, the manual form filled by a scanner (key 29 between elements) or
// by hand, the hints, Esc, and a scanner's burst that arrives faster than it is read.
#include <gtest/gtest.h>

#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/traceability/traza.h"
#include "traza_fixture.h"
#include "xbase/core/date.h"
#include "xbase/term/colour.h"
#include "xbase/term/console.h"

namespace tolvo::test {
namespace {

constexpr int kGs = 29;
constexpr int kEnter = 13, kEsc = 27;

std::string pad(const std::string& s, std::size_t n) {
  std::string r = s.substr(0, n);
  r.resize(n, ' ');
  return r;
}

unsigned attr(const char* colour) { return xb::term::colorToAttr(colour); }

class GetTrazaTest : public TrazaTest {
 protected:
  void SetUp() override {
    TrazaTest::SetUp();
    abrirProducto({{T("S"), T(" "), T("1234"), N(7791234567893), T("IBUPROFENO 400 MG X 20")}});
    fechaNegocio(2025, 6, 1);
    recuerda("L-ANT", D(2026, 3, 1));
  }
  void recuerda(const char* lote, xb::Value vence) {
    host().ULT_LOTE.set(T(lote));
    host().ULT_VENC.set(vence);
  }
  // A code typed by the scanner into the active field: its elements with key 29 between.
  void escanea(std::initializer_list<const char*> elementos) {
    bool primero = true;
    for (const char* e : elementos) {
      if (!primero) keys->type({kGs});
      keys->typeText(e);
      primero = false;
    }
  }
  bool seVioForm() const { return keys->seenWith(8, "MUCHA ATENCION") != nullptr; }
  int32_t dia(int y, int m, int d) const { return xb::julianFromYmd(y, m, d); }
};

TEST_F(GetTrazaTest, FullScanOpensNoForm) {
  const std::string cod = "01" + kG + "21ABC123@@10LOTE1<GS>17251231";
  GET_TRAZA(cod, false);
  EXPECT_FALSE(seVioForm());
  EXPECT_EQ(texto("TRAZA_CB"), kG);
  EXPECT_EQ(texto("TRAZA_SE"), pad("ABC123", 20));
  EXPECT_EQ(texto("TRAZA_LO"), pad("LOTE1", 10));
  EXPECT_EQ(fecha("TRAZA_VE"), dia(2025, 12, 31));
  EXPECT_EQ(texto("TRAZA_TZ"), "01" + kG + "21ABC123@10LOTE1@17251231");
  EXPECT_TRUE(host().TRAZA_OK.get().log);
  EXPECT_EQ(texto("ULT_LOTE"), "L-ANT");
  EXPECT_EQ(fecha("ULT_VENC"), dia(2026, 3, 1));

  // The last key read before the call was Esc: the capture does not count as done.
  host().TRAZA_OK.set(L(false));
  con::setLastKey(kEsc);
  GET_TRAZA(cod, false);
  EXPECT_FALSE(host().TRAZA_OK.get().log);
}

TEST_F(GetTrazaTest, SerialOnlyAsksLotAndExpiryOfferingTheLastOnes) {
  const std::string cod = "01" + kG + "21ABC123";
  keys->type({kEnter, kEnter});
  GET_TRAZA(cod, false);
  const xb::term::Screen* s = keys->seenWith(14, "L-ANT");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->rowText(10, 12, 69), pad("GTIN (01) " + kG + " - IBUPROFENO 400 MG X 20", 58));
  EXPECT_EQ(s->rowText(12, 12, 69), pad("C\xA2" "digo de Trazabilidad " + cod, 58));
  EXPECT_EQ(s->at(12, 12).attr, attr("r+/n"));
  EXPECT_EQ(s->rowText(13, 12, 69), pad("N\xA3mero de Serie   (21) ABC123", 58));
  EXPECT_EQ(s->at(13, 12).attr, attr("gr+/n"));
  EXPECT_EQ(s->rowText(14, 35, 44), "L-ANT     ");
  EXPECT_EQ(s->rowText(15, 35, 44), "01/03/2026");
  EXPECT_EQ(s->at(8, 29).attr, attr("gr+/r"));
  EXPECT_EQ(s->at(10, 12).attr, attr("bg+/r"));
  EXPECT_EQ(texto("TRAZA_LO"), pad("L-ANT", 10));
  EXPECT_EQ(fecha("TRAZA_VE"), dia(2026, 3, 1));
  EXPECT_TRUE(host().TRAZA_OK.get().log);
  // The region comes back and the scheme's colour is in force.
  EXPECT_EQ(rowText(14).find("Lote"), std::string::npos);
  EXPECT_EQ(con::color(), "W+/B,N/W,N/N,N/N,N/W") << "the scheme's NORMAL";

  // New values typed become the remembered ones.
  keys->typeText("NUEVO");
  keys->type({kEnter});
  keys->typeText("31122027");
  keys->type({kEnter});
  GET_TRAZA(cod, false);
  EXPECT_EQ(texto("TRAZA_LO"), pad("NUEVO", 10));
  EXPECT_EQ(fecha("TRAZA_VE"), dia(2027, 12, 31));
  EXPECT_EQ(texto("ULT_LOTE"), pad("NUEVO", 10));
  EXPECT_EQ(fecha("ULT_VENC"), dia(2027, 12, 31));
}

TEST_F(GetTrazaTest, ScannedLotWithoutExpiryGivesWayToTheRememberedOne) {
  keys->type({kEnter, kEnter});
  GET_TRAZA("01" + kG + "21ABC123@10SCAN1", false);
  EXPECT_TRUE(seVioForm());
  EXPECT_EQ(texto("TRAZA_LO"), pad("L-ANT", 10));
  EXPECT_EQ(fecha("TRAZA_VE"), dia(2026, 3, 1));
}

TEST_F(GetTrazaTest, PreviousPackNeverCompletesANewScan) {
  GET_TRAZA("01" + kG + "21ABC123@10LOTE1@17251231", false);
  recuerda("", D(2026, 3, 1));
  // A code without expiry: the last pack's expiry must not pass for this one's, so the
  // form asks.
  keys->type({kEsc});
  GET_TRAZA("01" + kG + "21XYZ@10L2", false);
  EXPECT_TRUE(seVioForm());
  EXPECT_NE(fecha("TRAZA_VE"), dia(2025, 12, 31));
  // A code the parser takes but cannot read sets nothing: GTIN and serial are blank, not
  // the last pack's.
  keys->seen.clear();
  keys->type({kEsc});
  GET_TRAZA("0201234567890121ABC123", false);
  EXPECT_TRUE(seVioForm());
  EXPECT_EQ(texto("TRAZA_CB"), std::string(14, ' '));
  EXPECT_EQ(texto("TRAZA_SE"), std::string(20, ' '));
}

TEST_F(GetTrazaTest, LotFieldKeepsItsWidthWhenNoLotWasRemembered) {
  recuerda("", xb::Value::date(0));
  keys->typeText("ABCDEFGHIJ");
  keys->type({kEnter, kEnter});
  GET_TRAZA("01" + kG + "21ABC123", false);
  const xb::term::Screen* s = keys->seenWith(8, "MUCHA");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->at(14, 44).attr, s->at(14, 35).attr);  // ten cells of field
  EXPECT_EQ(texto("TRAZA_LO"), "ABCDEFGHIJ");
  EXPECT_EQ(texto("ULT_LOTE"), "ABCDEFGHIJ");
}

TEST_F(GetTrazaTest, ExpiryBeforeTheBusinessDateIsRefusedAnEmptyOneAccepted) {
  // Scanned path: an empty expiry passes.
  recuerda("L", xb::Value::date(0));
  keys->type({kEnter, kEnter});
  GET_TRAZA("01" + kG + "21ABC123", false);
  EXPECT_EQ(fecha("TRAZA_VE"), 0);
  EXPECT_TRUE(host().TRAZA_OK.get().log);
  // A date before 1 June 2025 is refused: the Enter leaves the form open, Esc ends it.
  host().TRAZA_OK.set(L(false));
  keys->type({kEnter});
  keys->typeText("31052025");
  keys->type({kEnter, kEsc});
  GET_TRAZA("01" + kG + "21ABC123", false);
  EXPECT_EQ(fecha("TRAZA_VE"), 0);
  EXPECT_FALSE(host().TRAZA_OK.get().log);
  EXPECT_EQ(con::lastKey(), kEsc);
  // The business date itself passes.
  keys->type({kEnter});
  keys->typeText("01062025");
  keys->type({kEnter});
  GET_TRAZA("01" + kG + "21ABC123", false);
  EXPECT_EQ(fecha("TRAZA_VE"), dia(2025, 6, 1));
  // Manual form: the same check.
  keys->type({kEnter});
  keys->typeText("S1");
  keys->type({kEnter, kEnter});
  keys->typeText("31052025");
  keys->type({kEnter, kEsc});
  host().TRAZA_OK.set(L(false));
  GET_TRAZA("", false);
  EXPECT_EQ(fecha("TRAZA_VE"), 0);
  EXPECT_FALSE(host().TRAZA_OK.get().log);
}

TEST_F(GetTrazaTest, BarCodeOrBlankOpensTheManualFormWithTheProductsBarCode) {
  for (const char* cod : {"7791234567893", "", "+C101" "07791234567890" "21ABC123"}) {
    SCOPED_TRACE(cod);
    keys->seen.clear();
    host().TRAZA_SE.set(T("VIEJO"));
    keys->type({kEsc});
    GET_TRAZA(cod, false);
    EXPECT_EQ(texto("TRAZA_CB"), "07791234567893");
    const xb::term::Screen* s = keys->seenWith(10, "GTIN (01) 07791234567893 - IBUPROFENO");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->rowText(12, 12, 33), "C\xA2" "digo de Trazabilidad");
    EXPECT_EQ(s->at(13, 12).attr, attr("gr+/n"));
    EXPECT_EQ(texto("TRAZA_TZ"), std::string(60, ' '));
    EXPECT_EQ(texto("TRAZA_SE"), std::string(20, ' '));
    EXPECT_EQ(fecha("TRAZA_VE"), 0);
  }
}

TEST_F(GetTrazaTest, ScannerFillsTheManualFormAndKey29IsFreedAfterwards) {
  con::setKeyRoutine(kGs, "PUT_ENTER");  // the caller's own binding is not given back
  const std::string primero = "01" + kG + "21AB;C";
  escanea({primero.c_str(), "10LOTE7", "17271130"});
  keys->type({kEnter});  // the scanner ends its code with Enter
  keys->type({kEnter});  // the user's last Enter, on the expiry
  GET_TRAZA("7791234567893", false);
  EXPECT_EQ(texto("TRAZA_TZ"), pad("01" + kG + "21AB;C@10LOTE7@17271130", 60));
  EXPECT_EQ(texto("TRAZA_CB"), kG);
  EXPECT_EQ(texto("TRAZA_SE"), pad("AB;C", 20));
  EXPECT_EQ(texto("TRAZA_LO"), pad("LOTE7", 10));
  EXPECT_EQ(fecha("TRAZA_VE"), dia(2027, 11, 30));
  EXPECT_TRUE(host().TRAZA_OK.get().log);
  EXPECT_EQ(con::keyRoutine(kGs), "");
  // The manual form leaves the remembered lot and expiry alone.
  EXPECT_EQ(texto("ULT_LOTE"), "L-ANT");
}

TEST_F(GetTrazaTest, ScanWithLotButNoExpiryTypesAnEmptyDate) {
  host().TRAZA_VE.set(D(2030, 1, 1));
  const std::string primero = "01" + kG + "21S5";
  escanea({primero.c_str(), "10L5"});
  keys->type({kEnter, kEnter});
  GET_TRAZA("", false);
  EXPECT_EQ(texto("TRAZA_SE"), pad("S5", 20));
  EXPECT_EQ(texto("TRAZA_LO"), pad("L5", 10));
  EXPECT_EQ(fecha("TRAZA_VE"), 0);
  EXPECT_TRUE(host().TRAZA_OK.get().log);
  EXPECT_EQ(keys->guardEscs, 0);  // every key typed was taken, none more awaited
}

TEST_F(GetTrazaTest, PrefixedScanIntoTheManualFormKeepsTheCodeWithoutPrefix) {
  const std::string sin = "01" + kG + "21ABC@10L9@17271130";
  const std::string primero = "+C101" + kG + "21ABC";
  escanea({primero.c_str(), "10L9", "17271130"});
  keys->type({kEnter, kEnter});
  GET_TRAZA("+C1" + sin, false);
  EXPECT_EQ(texto("TRAZA_TZ"), pad(sin, 57) + "   ");
  EXPECT_EQ(texto("TRAZA_SE"), pad("ABC", 20));
  EXPECT_EQ(texto("TRAZA_LO"), pad("L9", 10));
}

TEST_F(GetTrazaTest, WithoutScannerTheSerialIsRequired) {
  keys->type({kEnter});  // empty code
  keys->type({kEnter});  // empty serial: refused
  keys->typeText("SER1");
  keys->type({kEnter, kEnter, kEnter});
  GET_TRAZA("", false);
  EXPECT_EQ(texto("TRAZA_TZ"), std::string(60, ' '));
  EXPECT_EQ(texto("TRAZA_SE"), pad("SER1", 20));
  EXPECT_EQ(texto("TRAZA_LO"), std::string(10, ' '));
  EXPECT_TRUE(host().TRAZA_OK.get().log);
}

TEST_F(GetTrazaTest, HintBoxTakesEachFieldsColourAndOnlyWhenAsked) {
  keys->type({kEnter, kEsc});
  GET_TRAZA("", true);
  const xb::term::Screen* uno = keys->seenWith(19, "SI NO POSEE LECTORA, EL UNICO DATO QUE NECESITA CARGAR");
  ASSERT_NE(uno, nullptr);
  EXPECT_EQ(uno->at(19, 14).attr, attr("g+/n"));
  EXPECT_EQ(uno->rowText(20, 14, 49), "               ES EL N\xA3MERO DE SERIE");
  const xb::term::Screen* dos = keys->lastSeenWith(19, "LECTORA");
  ASSERT_NE(dos, nullptr);
  EXPECT_EQ(dos->at(19, 14).attr, attr("r+/b"));
  EXPECT_EQ(dos->at(18, 10).attr, attr("r+/b"));  // the frame too
  // The form's fields keep the form colour.
  EXPECT_EQ(dos->at(14, 12).attr, attr("w+/r"));

  keys->seen.clear();
  keys->type({kEnter, kEsc});
  GET_TRAZA("", false);
  ASSERT_TRUE(seVioForm());
  for (const xb::term::Screen& s : keys->seen)
    for (int r = 18; r <= 21; ++r) EXPECT_EQ(s.rowText(r).find_first_not_of(' '), std::string::npos) << r;
}

TEST_F(GetTrazaTest, EscLeavesTrazaOkAsTheCallerSetIt) {
  keys->type({kEsc});
  GET_TRAZA("", false);
  EXPECT_FALSE(host().TRAZA_OK.get().log);
  // Scanned path: Esc on the lot; the remembered values still take what the variables hold.
  keys->type({kEsc});
  GET_TRAZA("01" + kG + "21ABC123", false);
  EXPECT_FALSE(host().TRAZA_OK.get().log);
  EXPECT_EQ(texto("ULT_LOTE"), pad("L-ANT", 10));
  EXPECT_EQ(fecha("ULT_VENC"), dia(2026, 3, 1));
}

// A terminal that has the whole scan already when the first key is read: every key is
// there at once, also to a poll, as a real scanner's burst reaches the program.
class BurstBackend : public SpyBackend {
 public:
  std::optional<int> readEvent(int timeoutMs) override {
    if (pos < burst.size()) return burst[pos++];
    return SpyBackend::readEvent(timeoutMs);
  }
  std::vector<int> burst;
  std::size_t pos = 0;
};

TEST_F(GetTrazaTest, ScannersBurstReachesTheFieldWhole) {
  auto backend = std::make_unique<BurstBackend>();
  BurstBackend& b = *backend;
  xb::rt().console = std::make_shared<xb::Console>(std::move(backend));
  keys = &b;
  for (unsigned char c : "01" + kG + "21SERIE-1") b.burst.push_back(c);
  b.burst.push_back(kGs);  // PUT_ARROBA runs while the rest of the code waits unread
  for (unsigned char c : std::string("10LOTE-2")) b.burst.push_back(c);
  b.burst.push_back(kGs);
  for (unsigned char c : std::string("17280229")) b.burst.push_back(c);
  b.burst.push_back(kEnter);
  b.type({kEnter});  // the user's, later
  GET_TRAZA("", false);
  EXPECT_EQ(texto("TRAZA_TZ"), pad("01" + kG + "21SERIE-1@10LOTE-2@17280229", 60));
  EXPECT_EQ(texto("TRAZA_SE"), pad("SERIE-1", 20));
  EXPECT_EQ(texto("TRAZA_LO"), pad("LOTE-2", 10));
  EXPECT_EQ(fecha("TRAZA_VE"), dia(2028, 2, 29));
}

}  // namespace
}  // namespace tolvo::test
