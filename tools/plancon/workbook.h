// The purchase-book converter's output: a spreadsheet workbook in the XML form that office
// suites open as a .xls file (one worksheet, one row per text line).
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace plancon {

// Builds the workbook for a pipe-separated text in code page 850: one row per line (CR LF or
// LF ends), the first line as the header row in bold, one cell per field. The "|" that ends
// each line of the purchase book closes the last field and opens no extra cell. Amounts
// (digits with a decimal point, optional minus, blanks around) and a lone "0" become number
// cells; every other field stays text as written (codes such as "00000000000" keep their
// zeros). SHEET names the worksheet.
std::string buildWorkbook(std::string_view text, std::string_view sheet);
// The same workbook handed to OUT a piece at a time, in order.
void writeWorkbook(std::string_view text, std::string_view sheet,
                   const std::function<void(std::string_view)>& out);

}  // namespace plancon
