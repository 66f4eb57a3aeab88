#include "tolvo/base/acceso.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
// Passwords are stored scrambled in CLAVE and PALABRA. The scrambler mirrors the printable
// range onto itself: code c in 33..126 becomes kMirror - c (33 <-> 126, 34 <-> 125, ...).
// Applying it twice gives the text back, a password character never turns into a blank,
// and the stored text stays printable. Every program of the suite that reads or writes
// these fields must use this same substitution.
constexpr int kFirstScrambled = 33;
constexpr int kLastScrambled = 126;
constexpr int kMirror = kFirstScrambled + kLastScrambled;  // 159
}  // namespace

std::string CRIPTA(std::string QUE) {
  XB_ROUTINE("CRIPTA");
  for (char& ch : QUE) {
    const int c = static_cast<unsigned char>(ch);
    if (c >= kFirstScrambled && c <= kLastScrambled) ch = static_cast<char>(kMirror - c);
  }
  return QUE;
}

}  // namespace tolvo
