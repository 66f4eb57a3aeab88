#include "tolvo/base/bind/args.h"
#include "tolvo/lookups/lookups.h"

namespace tolvo {

bool SUS_LIQ(std::optional<bool>) { return false; }

void registerLookupRoutines() {
  // Prescription rules.
  registerRoutine("OBLI_MAT", &OBLI_MAT);
  registerRoutine("ES_PSI", &ES_PSI);
  registerRoutine("VA_EL_LOD", &VA_EL_LOD);
  registerRoutine("CHK_FILT", &CHK_FILT);
  registerRoutine("GET_MAT", &GET_MAT);
  registerRoutine("MIRA_MEMO", &MIRA_MEMO);
  // Pick lists.
  registerRoutine("LEDIT8", &LEDIT8);
  registerRoutine("LAB8", &LAB8);
  // The plan's suspension belongs to the sale program; until it registers its own test no
  // plan is taken for suspended.
  if (!xb::functions().find("SUS_LIQ")) registerRoutine("SUS_LIQ", &SUS_LIQ);
}

}  // namespace tolvo
