// plancon TEXT TEMPLATE BOOK: turns the purchase book TEXT.txt into the spreadsheet BOOK.xls.
// The template TEMPLATE.xls only has to exist (its presence is what asked for the book);
// the layout is our own, so nothing is read from it.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/plancon/workbook.h"
#include "xbase/core/error.h"
#include "xbase/table/output_file.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: plancon TEXT TEMPLATE BOOK   (base names, no extensions)\n";
    return 2;
  }
  const std::string in = std::string(argv[1]) + ".txt";
  const std::string out = std::string(argv[3]) + ".xls";
  std::ifstream f(in, std::ios::binary);
  if (!f) {
    std::cerr << "plancon: cannot read " << in << "\n";
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Written beside the target and renamed once whole, never through a link: a failed write
  // leaves the earlier workbook, or none, never half of one.
  try {
    xb::OutputFile book(out);
    plancon::writeWorkbook(text, argv[1], [&](std::string_view piece) { book.write(piece); });
    book.putInPlace();
  } catch (const xb::Error& e) {
    std::cerr << "plancon: cannot write " << out;
    if (e.osCode != 0) std::cerr << ": " << xb::dosErrorMeaning(e.osCode);
    std::cerr << "\n";
    return 1;
  }
  return 0;
}
