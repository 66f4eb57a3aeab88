#include "pel2tro2/kestrum/form.h"

#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/table/output_file.h"

namespace pel2tro2::kestrum {

std::string amount(double value) { return xb::strNumber(value, 16, 2); }

std::string date(int32_t julian) { return xb::dtoc(julian, xb::rt().set); }

std::string rightNumber(double value, int width) { return xb::strNumber(value, width, 0); }

std::string fileName(std::string_view prefix, std::string_view codigoFar, int32_t fe1) {
  std::string n(prefix);
  n += codigoFar;
  n += '_';
  n += xb::dtos(fe1);
  n += ".txt";
  return n;
}

TextFile& TextFile::field(std::string_view f) {
  if (lineOpen_) text_ += kSep;
  text_ += f;
  lineOpen_ = true;
  return *this;
}

void TextFile::endLine() {
  if (barAfterLast_) text_ += kSep;
  text_ += kCrLf;
  lineOpen_ = false;
}

void TextFile::finish(const std::string& name) {
  text_ += "FIN";
  text_ += kCrLf;
  // The accounting side reads the file back in whatever letter case it was renamed to; the
  // suite's names ignore case, so it is that file that gets replaced.
  xb::writeWholeFile(name, text_);
}

}  // namespace pel2tro2::kestrum
