// plancon TEXT TEMPLATE BOOK: turns the purchase book TEXT.txt into the spreadsheet BOOK.xls.
// The template TEMPLATE.xls only has to exist (its presence is what asked for the book);
// the layout is our own, so nothing is read from it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/plancon/workbook.h"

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
  // Write beside the target and rename, so a failed write never leaves half a workbook
  // where an earlier good one stood.
  const std::string tmp = out + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    plancon::writeWorkbook(text, argv[1], [&](std::string_view piece) {
      o.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    });
    if (!o.flush()) {
      std::cerr << "plancon: cannot write " << out << "\n";
      std::remove(tmp.c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, out, ec);
  if (ec) {
    std::cerr << "plancon: cannot write " << out << ": " << ec.message() << "\n";
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
