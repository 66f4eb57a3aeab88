// The run state of one export: the values MAIN works out before the first step and every
// step reads. The steps take it by reference and leave it as they found it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tolvo/base/bind/tables.h"

namespace pel2tro2 {

// The steps reach their tables through the application's work-area operations.
namespace db = tolvo::db;

struct Run {
  std::string QUE_ES;                 // client variant, upper-cased ("" standard)
  int32_t FE1 = 0;                    // first day of the range (julian day, 0 = empty date)
  int32_t FE2 = 0;                    // last day of the range, inclusive
  std::optional<std::string> PARAM4;  // fourth argument: only its presence matters
  std::string SOLOCMP = "N";          // "S" purchases only
  std::string TROVA_TIRA = "N";       // setting trova_tira: "S" switches on the strip rule
  std::string TROVA_PVEX;             // setting trova_pvex: points of sale left out
  bool ES_QVA = false;                // QVA=SI: purchases of zero amount are kept
  bool HAY_KSTR = false;              // kstrcmpo.xls present: Kestrum files are written
  double SUSU = 0;                    // pharmacy number (counter SU)
  double K2K2 = 0;                    // point of sale of N2/N3 in the ZORAFE variant (counter K2)
  double MILLON1 = 0;                 // (MI - 1) * 1000000: added to ticket numbers before FEC_MI
  double MILLON2 = 0;                 // MI * 1000000: added from FEC_MI on
  int32_t FEC_MI = 0;                 // counter IM as a date; 1 January 2000 when missing
  double IVA_GEN_A = 0;               // general VAT rate in percent
  double ENTI_PAP = 0;                // insurer of the "PAP-30" plan
  std::string CODIGO_FAR;             // STR_0(SUSU, 2): names the Kestrum files
  // Payment summary: third payments and insurers' shares held in memory at most; past it
  // the rest are read again from trova_1.
  std::size_t maxWaiting = 4096;

  bool isZorafe() const { return QUE_ES.rfind("ZORAFE", 0) == 0; }
  bool isMelkano() const { return QUE_ES.rfind("MELKANO", 0) == 0; }
};

// The run state as memory variables of the same names, each variable kept once with the
// member that holds it: the date form edits FE1, FE2 and SOLOCMP as MAIN's private
// variables, and a step called by name reads the variables of these names that are visible
// at the call.
//
// NAME (a run variable) as a private variable of the running routine, holding its member.
void declareRunVar(const Run& run, std::string_view name);
// The member of NAME from the visible variable of that name; kept when there is none, or
// when it holds another type.
void takeRunVar(Run& run, std::string_view name);
// Every run variable visible at the call; the others keep their values at start.
Run runFromMemvars();

}  // namespace pel2tro2
