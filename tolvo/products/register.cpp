/*
 * Binds each product routine to its own name in the runtime's function table, grouped as
 * maintenance, sales statistics and the information panel.
 */
#include "tolvo/base/bind/args.h"
#include "tolvo/products/products.h"

namespace tolvo {

void registerProductRoutines() {
  // Product-data maintenance.
  registerRoutine("CASCADA", &CASCADA);
  registerRoutine("GEN_DESCX", &GEN_DESCX);
  registerRoutine("IN_LOG_PRE", &IN_LOG_PRE);
  registerRoutine("PROCESA_ZIP", &PROCESA_ZIP);
  // Sales statistics.
  registerRoutine("SPEED2", &SPEED2);
  registerRoutine("GET_VENXSUC", &GET_VENXSUC);
  // GET_PRO takes no arguments: it reads VECTOR_V, NS and CUANTOS, which SPEED2 creates as private
  // variables before filling each row.
  registerRoutine("GET_PRO", &GET_PRO);
  registerRoutine("CALC_MES", &CALC_MES);
  // Product information panel.
  registerRoutine("SPEED_STAT", &SPEED_STAT);
  registerRoutine("GET_STOCKS", &GET_STOCKS);
  registerRoutine("GET_MULTI", &GET_MULTI);
  registerRoutine("GET_ULTCPA", &GET_ULTCPA);
  registerRoutine("GET_LISTA4", &GET_LISTA4);
}

}  // namespace tolvo
