// The GS1 parser over a table of codes as scanners deliver them: every order of elements
// the suite reads, the three spellings of the separator, the "+C1" prefix, and codes cut
// short or malformed, which set what they can and never fail.
#include <gtest/gtest.h>

#include "tolvo/base/bind/host.h"
#include "tolvo/traceability/traza.h"
#include "traza_fixture.h"
#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/expr/expr.h"
#include "xbase/term/console.h"

namespace tolvo::test {
namespace {

// "=" in a column: the variable keeps what it held before the call.
constexpr const char* kIgual = "=";

// One scanned code and what DESDO_TZ must leave in each host variable. cb, se and lo are expected
// texts that are padded to 14, 20 and 10 before comparing, and kIgual in a column means the value
// that antes() put there must survive.
struct Caso {
  const char* nombre;
  std::string cod;
  const char* cb;
  const char* se;
  const char* lo;
  const char* ve;  // yyyymmdd, "" the empty date
  bool rechazado;  // TRAZA_TZ becomes 60 blanks
};

// G is defined before kCasos in this file, so it is initialised first and the G.c_str() pointers
// stored in the table refer to a live string.
const std::string G = kG;

// Before every case the host holds another pack's data.
const char* kAntesCb = "99999999999999";
// The serial and lot are stored padded to 20 and 10 by antes(), and a kIgual expectation pads them
// the same way, so both sides match.
const char* kAntesSe = "SERIE-ANTERIOR";
const char* kAntesLo = "LOTE-ANT";
const char* kAntesVe = "20200101";

// Worked case "21 sep 17 10": after "21ABC123@", 17 takes the six digits 251231 as 31 December
// 2025, and 10 takes the rest, "LOTE1". "month 13" reads 251331, which is no valid date, so the
// expiry becomes empty while the lot is still read. "lot cut to 10" keeps "LOTE-LARGO" from
// "LOTE-LARGO-123".
const Caso kCasos[] = {
    // Orders of elements after the GTIN.
    {"21 alone", "01" + G + "21ABC123", G.c_str(), "ABC123", "", "", false},
    {"21 sep 17 10", "01" + G + "21ABC123@1725123110LOTE1", G.c_str(), "ABC123", "LOTE1", "20251231", false},
    {"21 sep 10 sep 17", "01" + G + "21ABC123@10LOTE1@17251231", G.c_str(), "ABC123", "LOTE1", "20251231", false},
    {"21 sep 10 ends", "01" + G + "21ABC123@10LOTE1", G.c_str(), "ABC123", "LOTE1", kIgual, false},
    {"10 sep 17 21", "01" + G + "10LOTE1@1725123121ABC123", G.c_str(), "ABC123", "LOTE1", "20251231", false},
    {"17 11 21 sep 10", "01" + G + "172512311124010121ABC123@10LOTE1", G.c_str(), "ABC123", "LOTE1", "20251231", false},
    {"17 10 sep 21", "01" + G + "1725123110LOTE1@21ABC123", G.c_str(), "ABC123", "LOTE1", "20251231", false},
    {"17 21 sep 10", "01" + G + "1725123121ABC123@10LOTE1", G.c_str(), "ABC123", "LOTE1", "20251231", false},
    {"17 21 without separator reads the date as serial", "01" + G + "1725123121ABC123", G.c_str(),
     "25123121ABC123", "", "", false},
    {"17 21 with only a trailing @", "01" + G + "1725123121ABC123@", G.c_str(), "25123121ABC123", "", "", false},
    // The separator's spellings and the prefix.
    {"<GS> as separator", "01" + G + "21ABC123<GS>10LOTE1<GS>17251231", G.c_str(), "ABC123", "LOTE1", "20251231", false},
    {"doubled @@", "01" + G + "21ABC123@@10LOTE1@@17251231", G.c_str(), "ABC123", "LOTE1", "20251231", false},
    {"+C1 prefix", "+C101" + G + "21ABC123@10LOTE1@17251231", G.c_str(), "ABC123", "LOTE1", "20251231", false},
    {"blanks around", "   01" + G + "21ABC123@10LOTE1@17251231  ", G.c_str(), "ABC123", "LOTE1", "20251231", false},
    {"trailing @ after the lot is dropped", "01" + G + "10LOTE21XY@", G.c_str(), "LOTE21XY", "", "", false},
    {"trailing <GS> after the lot ends it", "01" + G + "10LOTE21XY<GS>", G.c_str(), kIgual, "LOTE21XY", kIgual, false},
    {"tripled @@@ leaves an empty element", "01" + G + "21ABC123@@@10LOTE1", G.c_str(), "ABC123", kIgual, kIgual, false},
    // Widths.
    {"serial cut to 20", "01" + G + "21ABCDEFGHIJKLMNOPQRSTUVWXYZ", G.c_str(), "ABCDEFGHIJKLMNOPQRST", "", "", false},
    {"lot cut to 10", "01" + G + "21S1@10LOTE-LARGO-123@17251231", G.c_str(), "S1", "LOTE-LARGO", "20251231", false},
    // Dates.
    {"day 00 is the empty date", "01" + G + "21ABC123@10LOTE1@17251200", G.c_str(), "ABC123", "LOTE1", "", false},
    {"month 13 is the empty date", "01" + G + "21ABC123@1725133110LOTE1", G.c_str(), "ABC123", "LOTE1", "", false},
    {"29 February of a leap year", "01" + G + "21ABC123@1728022910LOTE1", G.c_str(), "ABC123", "LOTE1", "20280229", false},
    {"letters in the date", "01" + G + "21ABC123@17AB123110LOTE1", G.c_str(), "ABC123", "LOTE1", "", false},
    // Refused: nothing but TRAZA_TZ changes.
    {"20 characters", "01" + G + "2112", kIgual, kIgual, kIgual, kIgual, true},
    {"no 21", "01" + G + "10LOTE12345678", kIgual, kIgual, kIgual, kIgual, true},
    {"no 01", "0277912345678921ABC123", kIgual, kIgual, kIgual, kIgual, true},
    {"opens with a letter", "A1" + G + "21ABC123@10L", kIgual, kIgual, kIgual, kIgual, true},
    {"opens with 3", "31" + G + "21ABC123@10L01", kIgual, kIgual, kIgual, kIgual, true},
    {"empty", "", kIgual, kIgual, kIgual, kIgual, true},
    {"blanks", "                              ", kIgual, kIgual, kIgual, kIgual, true},
    // Accepted but not opening with the GTIN: nothing is set, TRAZA_TZ stays.
    {"opens with 02", "0201234567890121ABC123", kIgual, kIgual, kIgual, kIgual, false},
    {"opens with 1", "10LOTE01X21ABCDEFGHIJ", kIgual, kIgual, kIgual, kIgual, false},
    // Cut short or malformed: whatever stands where a value is read, no failure.
    {"cut after the expiry identifier", "01" + G + "21ABC123@17", G.c_str(), "ABC123", "", "", false},
    {"cut inside the expiry", "01" + G + "21ABC123@1725", G.c_str(), "ABC123", "", "", false},
    {"separator right after 21", "01" + G + "21@10LOTE1@17251231", G.c_str(), "", "LOTE1", "20251231", false},
    {"separator inside the identifier", "01" + G + "2@21ABC123", G.c_str(), kIgual, kIgual, kIgual, false},
    {"21 without separator but one in the GTIN", "0107791@3456789021ABCDEF", "07791@34567890", "", kIgual, kIgual, false},
    {"10 without separator but one in the GTIN", "0107791@3456789010LOTE1X21", "07791@34567890", kIgual, "", kIgual, false},
    {"17 then a production date cut short", "01" + G + "1725123111@21X", G.c_str(), kIgual, kIgual, "20251231", false},
    {"17 with an empty lot after the separator", "01" + G + "1725123110@21", G.c_str(), "", "", "20251231", false},
    {"lot then something other than 17", "01" + G + "10LOTE1@21ABC123", G.c_str(), kIgual, "LOTE1", kIgual, false},
    {"lot then a cut 17", "01" + G + "10LOT21@17", G.c_str(), "", "LOT21", "", false},
    {"only the GTIN and an unknown identifier", "01" + G + "99ABC@21XYZ", G.c_str(), kIgual, kIgual, kIgual, false},
};

// Cuts to n characters, then fills with blanks up to n, the shape of a fixed-width character
// variable: "ABC" with 20 becomes "ABC" and 17 blanks.
std::string pad(const std::string& s, std::size_t n) {
  std::string r = s.substr(0, n);
  r.resize(n, ' ');
  return r;
}

class DesdoTzTest : public TrazaTest {
 protected:
  // Gives every variable another pack's values, so a variable the parser did not touch can be told
  // apart from one it set to blanks or to the empty date.
  void antes() {
    const Host& h = host();
    h.TRAZA_TZ.set(T("CODIGO ANTERIOR"));
    h.TRAZA_CB.set(T(kAntesCb));
    h.TRAZA_SE.set(xb::Value::text(pad(kAntesSe, 20)));
    h.TRAZA_LO.set(xb::Value::text(pad(kAntesLo, 10)));
    h.TRAZA_VE.set(xb::Value::date(xb::stod(kAntesVe)));
  }
};

// Each case starts from the same antes() state. SCOPED_TRACE puts the case's name on any failure
// inside the loop.
TEST_F(DesdoTzTest, TableOfScannedCodes) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nombre);
    antes();
    const std::string cod = c.cod;
    // The call returns true for every case, refused ones included. A refusal only shows in
    // TRAZA_TZ.
    EXPECT_TRUE(DESDO_TZ(cod, false));
    // A column that holds kIgual expects the before value, and any other text is expected as it
    // is. Both are padded to the variable's width.
    auto esperado = [](const char* v, const char* previo, std::size_t n) {
      return pad(std::string(v == kIgual ? previo : v), n);
    };
    EXPECT_EQ(texto("TRAZA_CB"), esperado(c.cb, kAntesCb, 14));
    EXPECT_EQ(texto("TRAZA_SE"), esperado(c.se, kAntesSe, 20));
    EXPECT_EQ(texto("TRAZA_LO"), esperado(c.lo, kAntesLo, 10));
    const std::string ve = c.ve == kIgual ? kAntesVe : c.ve;
    // fecha gives the day number, and the empty date is expected as 0.
    EXPECT_EQ(fecha("TRAZA_VE"), ve.empty() ? 0 : xb::stod(ve));
    // A refused code blanks TRAZA_TZ to 60 characters. Otherwise the field keeps "CODIGO
    // ANTERIOR", even when the other variables were set.
    EXPECT_EQ(texto("TRAZA_TZ"), c.rechazado ? std::string(60, ' ') : "CODIGO ANTERIOR");
    // With the typed mode off, no case may leave keys queued.
    EXPECT_TRUE(teclasPendientes().empty());
  }
}

// Called through the expression evaluator on a variable. Afterwards cod still holds its "+C1"
// prefix and its trailing '@', while the serial is still parsed as "ABC".
TEST_F(DesdoTzTest, TheCallersTextIsNotChanged) {
  xb::evalText("cod := '+C101" + G + "21ABC@10L@' ");
  xb::evalText("DESDO_TZ(cod, .F.)");
  EXPECT_EQ(xb::evalText("cod").str, "+C101" + G + "21ABC@10L@");
  EXPECT_EQ(texto("TRAZA_SE"), pad("ABC", 20));
}

// Each byte goes through unsigned char, so 0xD7 queues 215 and not a negative key code.
std::vector<int> teclasDe(const std::string& s) {
  std::vector<int> k;
  for (unsigned char c : s) k.push_back(c);
  return k;
}

// In the typed mode the serial is queued padded to 20, then Enter, then the lot padded to 10, then
// Enter, then the expiry as date text. TRAZA_TZ is set non-blank first, because a blank field
// makes the call type nothing.
TEST_F(DesdoTzTest, TypedModeTypesSerialLotAndExpiryKeyByKey) {
  const Host& h = host();
  h.TRAZA_TZ.set(xb::Value::text(std::string("01" + G + "21AB;CD\xD7@10L1@17251231")));
  DESDO_TZ("01" + G + "21AB;CD\xD7@10L1@17251231", true);
  // A ";" is a ";" and a 0xD7 a letter, not Enter and F12.
  std::vector<int> esperado = teclasDe(pad("AB;CD\xD7", 20));
  esperado.push_back(13);
  for (int k : teclasDe(pad("L1", 10))) esperado.push_back(k);
  esperado.push_back(13);
  // The expiry is typed in the date format in force, which here gives day, month and four-digit
  // year.
  for (int k : teclasDe("31/12/2025")) esperado.push_back(k);
  EXPECT_EQ(teclasPendientes(), esperado);

  // Without a lot only the serial and its Enter.
  DESDO_TZ("01" + G + "21ABC123", true);
  esperado = teclasDe(pad("ABC123", 20));
  esperado.push_back(13);
  EXPECT_EQ(teclasPendientes(), esperado);

  // The date text follows the date format in force.
  xb::rt().set.century = false;
  DESDO_TZ("01" + G + "21S@10L@17260102", true);
  const std::vector<int> k = teclasPendientes();
  EXPECT_EQ(std::string(k.end() - 8, k.end()), "02/01/26");
}

TEST_F(DesdoTzTest, TypedModeTypesNothingForARefusedCodeOrABlankField) {
  const Host& h = host();
  h.TRAZA_TZ.set(xb::Value::text(std::string("0107791234")));
  // "0107791234" is refused, so nothing is queued.
  DESDO_TZ("0107791234", true);
  EXPECT_TRUE(teclasPendientes().empty());
  h.TRAZA_TZ.set(xb::Value::text(std::string(std::string(60, ' '))));
  // A blank TRAZA_TZ stops the typing even for a code that parses.
  DESDO_TZ("01" + G + "21ABC123", true);  // the field was blanked: nothing typed
  EXPECT_TRUE(teclasPendientes().empty());
  // Typed keys replace keys typed ahead.
  h.TRAZA_TZ.set(xb::Value::text(std::string("x")));
  // A key put ahead of the call is dropped: the first pending key is the serial's 'A', not 'Z'.
  xb::console().keys().keyPut('Z');
  DESDO_TZ("01" + G + "21ABC123", true);
  EXPECT_EQ(teclasPendientes().front(), 'A');
}

}  // namespace
}  // namespace tolvo::test
