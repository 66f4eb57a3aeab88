/*
 * Passes each customer-module routine to registerRoutine together with a name spelled exactly like
 * its function, grouped as edit buffer, forms, checks and the register; registerCustomerRoutines
 * has to run before any of those names is looked up.
 */
#include "tolvo/base/bind/args.h"
#include "tolvo/customers/customers.h"

namespace tolvo {

void registerCustomerRoutines() {
  // Edit buffer.
  registerRoutine("CARGA_CL", &CARGA_CL);
  registerRoutine("REEMPLA_CL", &REEMPLA_CL);
  // Forms.
  registerRoutine("PANZA5", &PANZA5);
  registerRoutine("PANZA55", &PANZA55);
  registerRoutine("PANZA56", &PANZA56);
  // Checks.
  registerRoutine("PONE_TDOC", &PONE_TDOC);
  registerRoutine("SACA_TDOC", &SACA_TDOC);
  registerRoutine("VALCUIT", &VALCUIT);
  registerRoutine("OK_DOCU", &OK_DOCU);
  registerRoutine("OK_LEGAJO", &OK_LEGAJO);
  registerRoutine("GET_ZONA", &GET_ZONA);
  // The register.
  registerRoutine("MODICLI", &MODICLI);
  registerRoutine("MODICLI2", &MODICLI2);
  registerRoutine("BUSCA23", &BUSCA23);
  registerRoutine("TOCADO", &TOCADO);
  registerRoutine("MO_PU", &MO_PU);
}

}  // namespace tolvo
