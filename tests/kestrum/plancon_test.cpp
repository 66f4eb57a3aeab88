// The stand-in converter: the purchase book as a spreadsheet workbook, one row per line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/plancon/workbook.h"

namespace {

// The test expects each field closed by a pipe to become one cell. The first line gives the
// heading row with style "h", and each later line gives a row whose cells are typed Number or
// String.
TEST(Plancon, HeaderRowThenOneRowPerLineWithTypedCells) {
  // "Ñ" in code page 850 is 0xA5; "&" and "<" must be escaped.
  const std::string book = plancon::buildWorkbook(
      "FECHA|TOTAL|CUIT|\r\n01/03/2024|         1234.50|00000000000|\r\n"
      "  /  /    |          -12.30|A&B <\xA5>|\r\n",
      "kstrcmp");
  EXPECT_NE(book.find("<Row ss:StyleID=\"h\"><Cell><Data ss:Type=\"String\">FECHA</Data></Cell>"
                      "<Cell><Data ss:Type=\"String\">TOTAL</Data></Cell>"
                      "<Cell><Data ss:Type=\"String\">CUIT</Data></Cell></Row>"),
            std::string::npos)
      << book;
  // The space-padded total is expected trimmed and typed Number, keeping its two decimals as
  // written.
  EXPECT_NE(book.find("<Data ss:Type=\"Number\">1234.50</Data>"), std::string::npos);
  EXPECT_NE(book.find("<Data ss:Type=\"Number\">-12.30</Data>"), std::string::npos);
  // An all-digit field is still expected as String, so its leading zeros survive.
  EXPECT_NE(book.find("<Data ss:Type=\"String\">00000000000</Data>"), std::string::npos);
  // The closing > is escaped too, and the code-page byte is expected to come out converted rather
  // than copied through.
  EXPECT_NE(book.find("<Data ss:Type=\"String\">A&amp;B &lt;\xC3\x91&gt;</Data>"), std::string::npos);
  // Three rows; the "|" closing each line opens no cell.
  std::size_t rows = 0, cells = 0;
  // Searching from p + 1 counts each opening tag once, and "</Row" never matches "<Row". Three
  // rows are one heading plus two data lines, and nine cells are three per row.
  for (auto p = book.find("<Row"); p != std::string::npos; p = book.find("<Row", p + 1)) ++rows;
  for (auto p = book.find("<Cell"); p != std::string::npos; p = book.find("<Cell", p + 1)) ++cells;
  EXPECT_EQ(rows, 3u);
  EXPECT_EQ(cells, 9u);
  // "</Workbook>" is 11 characters long, so size() - 13 requires exactly two characters after the
  // last closing tag.
  EXPECT_EQ(book.rfind("</Workbook>"), book.size() - 13);
}

TEST(Plancon, CommandLineMakesTheSpreadsheetBesideTheBook) {
  char tmpl[] = "/tmp/plancon_XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  std::ofstream(dir / "kstrcmp.txt", std::ios::binary) << "A|B|\r\n1|2.50|\r\n";
  // PLANCON_EXE is joined by string-literal adjacency, so it must expand to a quoted path.
  // Changing into the temporary directory makes the book and the output resolve beside each other
  // there.
  const std::string cmd = "cd " + dir.string() + " && " PLANCON_EXE " kstrcmp kstrcmpo rep_compras_zun";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream f(dir / "rep_compras_zun.xls", std::ios::binary);
  const std::string xls{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  // rfind starting at position 0 only tests whether the file begins with the XML prologue.
  EXPECT_EQ(xls.rfind("<?xml", 0), 0u);
  EXPECT_NE(xls.find("<Data ss:Type=\"Number\">2.50</Data>"), std::string::npos);
  // A missing book is an error, and leaves no spreadsheet.
  const std::string missing = "cd " + dir.string() + " && " PLANCON_EXE " nada kstrcmpo otra 2>/dev/null";
  // The missing-book run's stderr goes to /dev/null, and only the exit status and the absent
  // output are checked.
  EXPECT_NE(std::system(missing.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "otra.xls"));
  std::filesystem::remove_all(dir);
}

}  // namespace
