// plancon TEXT TEMPLATE BOOK [SUFFIX]: turns the purchase book TEXT.txt into the spreadsheet
// BOOK.xls. The template TEMPLATE.xls only has to exist (its presence is what asked for the
// book); the layout is our own, so nothing is read from it. With SUFFIX (the export gives
// ".xbnew") both files are the temporaries of a run that puts them in place with its other
// outputs: TEXT.txt.xbnew is read and BOOK.xls.xbnew written, and nothing else is touched.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

#include "tools/plancon/workbook.h"
#include "xbase/core/error.h"
#include "xbase/platform/platform.h"
#include "xbase/table/output_file.h"

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && argv[4] == xb::kNewFileSuffix)) {
    std::cerr << "usage: plancon TEXT TEMPLATE BOOK [" << xb::kNewFileSuffix
              << "]   (base names, no extensions)\n";
    return 2;
  }
  const std::string suffix = argc == 5 ? argv[4] : "";
  const std::string in = std::string(argv[1]) + ".txt" + suffix;
  const std::string out = std::string(argv[3]) + ".xls" + suffix;
  // The book is a text copy of one period's purchases; far beyond any such size it is no book.
  constexpr uint64_t kLongestBook = uint64_t(1) << 30;
  std::string text;
  if (const int err = xb::sys::readWhole(xb::files(), in, kLongestBook, text)) {
    std::cerr << "plancon: cannot read " << in << ": " << std::strerror(err) << "\n";
    return 1;
  }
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
