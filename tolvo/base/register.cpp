/*
 * Makes the base module's routines callable by name from expression strings. runProgram calls it
 * once, after the table layer is initialised and before the program body runs, so any expression
 * evaluated in the body can reach these names. Each registration pairs the name used in
 * expressions with the C++ function of the same name.
 */
#include "tolvo/base/bind/args.h"
#include "tolvo/base/base.h"

namespace tolvo {

namespace detail {
// Throws argument error 1099 under the routine's name; the second parameter is unnamed and does
// not reach the error.
void badArgument(const char* routine, std::size_t) { throw xb::argError(1099, routine); }
}  // namespace detail

void registerBaseRoutines() {
  // Settings and zero-padded text.
  registerRoutine("GET_INI",
                  static_cast<xb::Value (*)(std::string, std::string, xb::Value)>(&GET_INI));
  registerRoutine("STR_0", static_cast<std::string (*)(xb::Value, int)>(&STR_0));
  // Message boxes.
  registerRoutine("MEDIO", &MEDIO);
  registerRoutine("MEDIO_1", &MEDIO_1);
  registerRoutine("CARTEL_1", &CARTEL_1);
  registerRoutine("CARTEL_12", &CARTEL_12);
  registerRoutine("CARTEL_0", &CARTEL_0);
  registerRoutine("CARTEL_1G", &CARTEL_1G);
  // Shared tables, settings writer, counters, work areas.
  registerRoutine("NETUSE", &NETUSE);
  registerRoutine("RBLOQUEO2", &RBLOQUEO2);
  registerRoutine("RBLOQUEO", &RBLOQUEO);
  registerRoutine("APENDIZAR", &APENDIZAR);
  // ALARMA never returns: called from an expression, it ends the program after a key.
  registerRoutine("ALARMA", &ALARMA);
  registerRoutine("PUT_INI", &PUT_INI);
  registerRoutine("TOMANUM1", &TOMANUM1);
  registerRoutine("GET_NUM", &GET_NUM);
  registerRoutine("GET_UT", &GET_UT);
  registerRoutine("REFRESCA", &REFRESCA);
  registerRoutine("HAY_CAMPO", &HAY_CAMPO);
  // Business date, status line, colour scheme.
  registerRoutine("DATE1", &DATE1);
  registerRoutine("PUT_SYS_FEC", &PUT_SYS_FEC);
  registerRoutine("SYS_R", &SYS_R);
  registerRoutine("TOLVO", &TOLVO);
  // Console utilities and key stuffers.
  registerRoutine("PUTLOGTXT", &PUTLOGTXT);
  registerRoutine("RUN2", &RUN2);
  registerRoutine("PAUSA", &PAUSA);
  registerRoutine("CHG_SIZEX", &CHG_SIZEX);
  registerRoutine("CHG_SIZE", &CHG_SIZE);
  registerRoutine("MODO_PANT", &MODO_PANT);
  registerRoutine("PUT_NADA", &PUT_NADA);
  registerRoutine("PUT_ENTER", &PUT_ENTER);
  registerRoutine("PUT_ARROBA", &PUT_ARROBA);
  registerRoutine("PUT_COPY", &PUT_COPY);
  registerRoutine("PUT_PASTE", &PUT_PASTE);
  registerRoutine("PUT_ESCAPE", &PUT_ESCAPE);
  registerRoutine("PUT_ABAJO", &PUT_ABAJO);
  registerRoutine("PUT_ARRIBA", &PUT_ARRIBA);
  // Operator access control.
  registerRoutine("OK_VENDE", &OK_VENDE);
  registerRoutine("TOMARSEC", &TOMARSEC);
  registerRoutine("CRIPTA", &CRIPTA);
  registerRoutine("TRAE_VDDR", &TRAE_VDDR);
  registerRoutine("GET_CRC_31", &GET_CRC_31);
  registerRoutine("PUEDE", &PUEDE);
  registerRoutine("PUEDEN", &PUEDEN);
  registerRoutine("EMPTY_CLA", &EMPTY_CLA);
  // Key reader, waiting box, Alt+C shutdown.
  registerRoutine("TECLA_N", &TECLA_N);
  registerRoutine("CARTEL_3", &CARTEL_3);
  // ALTC returns to its caller only when the shutdown is refused.
  registerRoutine("ALTC", &ALTC);
}

}  // namespace tolvo
