/*
 * Carries out the module's one registration call by running each family's registration routine in
 * turn: base, customers, look-ups, products and traceability.
 */
#include "tolvo/module.h"

#include "tolvo/base/base.h"
#include "tolvo/customers/customers.h"
#include "tolvo/lookups/lookups.h"
#include "tolvo/products/products.h"
#include "tolvo/traceability/traza.h"

namespace tolvo {

void registerToolsModule() {
  registerBaseRoutines();
  registerCustomerRoutines();
  registerLookupRoutines();
  registerProductRoutines();
  registerTraceabilityRoutines();
}

}  // namespace tolvo
