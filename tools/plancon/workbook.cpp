/*
 * Turns a pipe-separated purchase book in code page 850 into a SpreadsheetML workbook.
 * writeWorkbook writes a fixed prologue with three styles, then splits each text line into fields
 * with splitFields and makes each field a number cell when isAmount accepts it, or an escaped text
 * cell via xmlText. The first line is the bold header, and its cells are always text. Output
 * builds up in a buffer that goes to the callback in pieces; buildWorkbook just joins those pieces
 * into one string.
 */
#include "tools/plancon/workbook.h"

#include <functional>
#include <vector>

#include "xbase/core/text.h"

namespace plancon {
namespace {

// XML 1.0 forbids most control characters; the purchase book never holds them on purpose,
// so they are dropped rather than making a file the spreadsheet refuses to open.
std::string xmlText(std::string_view cp850) {
  // Escaping runs on the UTF-8 bytes: the bytes of multibyte letters are all 0x80 or above, so the
  // control filter never drops them, while CR and LF inside a field are dropped.
  std::string utf8 = xb::utf8FromCp850(cp850);
  std::string out;
  out.reserve(utf8.size());
  for (unsigned char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (c < 0x20 && c != '\t') break;
        out += static_cast<char>(c);
    }
  }
  return out;
}

bool isAmount(std::string_view s) {
  s = xb::alltrimView(s);
  // The lone "0" is checked before the minus goes, so "-0" has no dot and stays text; " -12.50 "
  // passes, while "12.", ".5" and "1.2.3" fail.
  if (s == "0") return true;
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  auto dot = s.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == s.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (i != dot && (s[i] < '0' || s[i] > '9')) return false;
  return true;
}

std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // "a||b" gives "a", "" and "b", but "a|b|" gives only "a" and "b", because a last field is kept
  // only when it is non-empty; an empty line gives no fields.
  while (start <= line.size()) {
    auto bar = line.find('|', start);
    if (bar == std::string_view::npos) {
      if (start < line.size()) out.push_back(line.substr(start));
      break;
    }
    out.push_back(line.substr(start, bar - start));
    start = bar + 1;
  }
  return out;
}

}  // namespace

void writeWorkbook(std::string_view text, std::string_view sheet,
                   const std::function<void(std::string_view)>& out) {
  std::string x;
  // Handed on a piece at a time: a year's book makes a workbook of tens of megabytes.
  constexpr std::size_t kPiece = 1 << 20;
  auto hand = [&](bool last) {
    // Called after every row, so each piece but the last ends on a row boundary and runs past 1
    // MiB by at most one row.
    if (x.size() >= kPiece || (last && !x.empty())) {
      out(x);
      x.clear();
    }
  };
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  x += "<?mso-application progid=\"Excel.Sheet\"?>\r\n";
  x += "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n";
  x += " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n";
  x += " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\r\n";
  x += " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\r\n";
  x += " <Styles>\r\n";
  x += "  <Style ss:ID=\"Default\" ss:Name=\"Normal\"/>\r\n";
  x += "  <Style ss:ID=\"h\"><Font ss:Bold=\"1\"/></Style>\r\n";
  x += "  <Style ss:ID=\"n\"><NumberFormat ss:Format=\"0.00\"/></Style>\r\n";
  x += " </Styles>\r\n";
  x += " <Worksheet ss:Name=\"" + xmlText(sheet) + "\">\r\n";
  x += "  <Table>\r\n";
  bool header = true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? text.npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // An empty last line, such as a trailing blank line, makes no row, but a blank line in the
    // middle still makes an empty row.
    if (line.empty() && pos >= text.size()) break;
    x += header ? "   <Row ss:StyleID=\"h\">" : "   <Row>";
    for (auto f : splitFields(line)) {
      if (!header && isAmount(f)) {
        x += "<Cell ss:StyleID=\"n\"><Data ss:Type=\"Number\">";
        // The trimmed text goes in as written, so "-12.50" stays "-12.50"; the style only sets how
        // it is shown.
        x += std::string(xb::alltrimView(f));
      } else {
        x += "<Cell><Data ss:Type=\"String\">";
        x += xmlText(f);
      }
      x += "</Data></Cell>";
    }
    x += "</Row>\r\n";
    header = false;
    hand(false);
  }
  x += "  </Table>\r\n";
  x += " </Worksheet>\r\n";
  x += "</Workbook>\r\n";
  hand(true);
}

std::string buildWorkbook(std::string_view text, std::string_view sheet) {
  std::string all;
  writeWorkbook(text, sheet, [&](std::string_view piece) { all += piece; });
  return all;
}

}  // namespace plancon
