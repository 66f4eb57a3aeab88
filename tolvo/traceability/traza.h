// Traceability of dispensed drug packs: the GS1 element string that the pack carries
// (GTIN, serial, lot, expiry), the test of whether a product needs it, the product's bar
// code, and the capture dialog the sale-entry program calls.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tolvo/base/form.h"
#include "xbase/core/value.h"

namespace tolvo {

// Widths of the host's traceability variables.
constexpr int kWidthCb = 14;  // TRAZA_CB: GTIN
constexpr int kWidthSe = 20;  // TRAZA_SE: serial
constexpr int kWidthLo = 10;  // TRAZA_LO: lot
constexpr int kWidthTz = 60;  // TRAZA_TZ: the raw code as the manual form edits it

// What one reading of a scanned code found. A value left unset is one the code did not
// give: the host's variable keeps what it held.
struct ScannedTrace {
  std::string t;         // the code after the separators were made one "@"
  bool accepted = false;  // long enough, holds "01" and "21", opens with 0, 1 or 2
  std::optional<std::string> cb, se, lo;  // already padded or cut to their widths
  std::optional<int32_t> ve;              // julian day, 0 the empty date
};

// The parse alone, without touching any variable.
ScannedTrace readTrace(std::string_view code);

// The GS1 parser: sets TRAZA_CB, TRAZA_SE, TRAZA_LO, TRAZA_VE from LAST_COD (TRAZA_TZ to
// blanks when the code is refused); with TEC it also types serial, lot and expiry into the
// fields that follow. Always true.
bool DESDO_TZ(std::string LAST_COD, bool TEC);
// Whether the current PRODUCTO needs traceability capture.
bool SE_TRAZA();
// The current PRODUCTO's bar code: CODPROD when it has 8 digits or more, else CODVAR.
xb::Value GET_BEST_BAR();
// The capture dialog: scanned code parsed silently (small form for a missing lot or
// expiry), anything else the manual form.
void GET_TRAZA(std::string LAST_COD, bool CARTEL_4);
// WHEN of the manual form's fields: the hint box in the colour of field CUAL.
bool CARTEL4(std::string CUAL);

namespace traza {
// The scanner's group separator made one "@": "<GS>" and doubled "@@" read as "@".
std::string oneSeparator(std::string_view cod);
// A code that reads as a scanned GS1 code: more than 20 characters once trimmed, holding
// "01" and "21", its first character 0, 1 or 2.
bool looksGs1(std::string_view cod);
// S cut or padded with blanks to N.
std::string pad(std::string_view s, std::size_t n);
}  // namespace traza

// The dialog's forms, for the tests that walk every form of the programs.
std::span<const FormEntry> traceabilityForms();

// Registers the routines above under their names for expression strings.
void registerTraceabilityRoutines();

}  // namespace tolvo
