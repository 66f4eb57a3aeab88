// Pure text rules: zero padding, centring, password scrambling, record checksum and the
// lines of the Alt+C log.
#include <gtest/gtest.h>

#include "fixture.h"
#include "tolvo/base/base.h"

namespace tolvo::test {
namespace {

// STR_0 rounds a number to a whole one before padding, so 12.6 gives 13 and "0013". A number wider
// than largo becomes asterisks, and a negative one gets its zeros before the minus sign. A text is
// trimmed and zero-padded on the left, and one that is too long keeps its last largo characters,
// as "12345" gives "345".
TEST(Str0, NumbersAndTexts) {
  struct Case {
    xb::Value que;
    int largo;
    const char* want;
  } cases[] = {
      {N(7), 2, "07"},        {N(5), 4, "0005"},       {xb::Value::decimal(12.6, 1), 4, "0013"},
      {N(123), 2, "**"},      {N(-5), 4, "00-5"},      {T(" 12 "), 4, "0012"},
      {T("12345"), 3, "345"}, {T(""), 3, "000"},       {T("  "), 4, "00  "},
      {N(0), 3, "000"},
  };
  for (const Case& c : cases) EXPECT_EQ(STR_0(c.que, c.largo), c.want) << c.want;
}

TEST(Str0, RejectsOtherTypes) { EXPECT_THROW(STR_0(L(true), 2), xb::Error); }

// MEDIO trims the text and puts the column minus half the trimmed length in blanks before it,
// dropping any fraction: "abc" on 34 gives 34 - 1.5 = 32.5, so 32 blanks. When that count is below
// zero, as for seventy characters, the text comes back with no blanks.
TEST(Medio, CentresOnTheGivenColumn) {
  EXPECT_EQ(MEDIO("abc", 34), std::string(32, ' ') + "abc");
  EXPECT_EQ(MEDIO("  abc  ", 34), std::string(32, ' ') + "abc");
  const std::string seventy(70, 'x');
  EXPECT_EQ(MEDIO(seventy, 34), seventy);
  EXPECT_EQ(MEDIO("ab", 2.5), " ab");  // 2.5 - 1 = 1.5, a half is dropped
}

// Every byte value from 0 to 255 goes through twice and comes back unchanged, and the length stays
// the same.
TEST(Cripta, IsItsOwnInverseAndNeverMakesBlanks) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(CRIPTA(CRIPTA(all)), all);
  EXPECT_EQ(CRIPTA(all).size(), all.size());
  for (int c = 33; c <= 126; ++c) {
    const std::string one(1, static_cast<char>(c));
    EXPECT_NE(CRIPTA(one), " ") << c;
  }
  EXPECT_EQ(CRIPTA("A B"), CRIPTA("A") + " " + CRIPTA("B"));
  EXPECT_NE(CRIPTA("CLAVE"), "CLAVE");
}

TEST(Crc31, SumsTrimmedContentsAndSkipsItsOwnField) {
  std::vector<CrcField> rec = {
      {"NUM", 'N', 3, 0, N(7)},          {"NOMBRE", 'C', 10, 0, T("  AB  ")},
      {"SALDO", 'N', 8, 2, N(0)},        {"ALTA", 'D', 8, 0, D(2024, 3, 5)},
      {"CRC_31", 'N', 10, 0, N(123456)}, {"OBS", 'C', 5, 0, T("     ")},
  };
  // "7" + "AB" + "0.00": 55 + 65 + 66 + 48 + 46 + 48 + 48 = 376; 376 / 7 * 31 = 1665.14...
  EXPECT_EQ(crc31(rec), 1665);
  rec[4].value = N(1);  // the stored checksum never counts
  EXPECT_EQ(crc31(rec), 1665);
  rec[1].value = T("AC");  // any change of contents shows
  EXPECT_NE(crc31(rec), 1665);
  rec[1].value = T("AB");
  rec[0].value = N(-7);  // the sign counts
  // The minus sign adds 45, so (376 + 45) * 31 / 7 = 13051 / 7 = 1864 in integer division.
  EXPECT_EQ(crc31(rec), (376 + 45) * 31 / 7);
}

// The seller and machine numbers are right-aligned in 3 and 2 columns. Each stack line cuts or
// pads the routine name to 15 characters and right-aligns the line number in 6. The DBEDIT frame
// gives no line.
TEST(AltcLog, EntryAndStackLines) {
  EXPECT_EQ(altcEntryLine("05/03/2024", "10:11:12", 7, "3"), "05/03/2024|10:11:12|  7| 3");
  EXPECT_EQ(altcEntryLine("05/03/2024", "10:11:12", 123, "12"), "05/03/2024|10:11:12|123|12");
  const std::string text = altcStackText({{"MUESTRA", 40}, {"DBEDIT", 0}, {"UNA_RUTINA_MUY_LARGA", 1234}});
  EXPECT_EQ(text,
            "Llamada desde: MUESTRA        (    40)  \r\n"
            "Llamada desde: UNA_RUTINA_MUY_(  1234)  \r\n");
}

}  // namespace
}  // namespace tolvo::test
