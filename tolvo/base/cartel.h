// Message boxes and centring: the way every screen of the tools module talks to the user.
#pragma once
#include <optional>
#include <string>

#include "xbase/core/value.h"

namespace tolvo {

// QUE trimmed, preceded by LARGO - len/2 blanks (truncated, none when not positive).
std::string MEDIO(std::string QUE, double LARGO);
// Prints QUE (trimmed, first 78 characters) centred on column LARGO of row LINEA. Returns 0.
int MEDIO_1(std::string QUE, double LARGO, int LINEA, std::optional<std::string> QUECO = {});

// Notice in "gr+/b" on row 2, 12 or 22 (DONDE2 "1", "2", "3"; other values keep
// TEL_1_FILA). Waits up to 5 seconds for a key unless DEJA leaves it standing.
void CARTEL_1(std::string QUE, std::optional<bool> DEJA = {}, std::optional<std::string> DONDE2 = {},
              std::optional<bool> RUIDO = {});
// Removes the notice CARTEL_1 left standing.
void CARTEL_12();
// One-second notice in "gr+/r" on rows 11 to 13.
void CARTEL_0(std::string QUE);
// Yes/no question (without PICTU; true for "S") or one typed answer (with PICTU; returns
// ES_OK). Runs its own READ, also from inside another screen's entry.
xb::Value CARTEL_1G(std::string QUE, xb::Value RESP = {}, std::optional<std::string> DONDE = {},
                    std::optional<std::string> PICTU = {}, std::optional<std::string> VALIDAR = {},
                    std::optional<bool> ESCAPE_OFF = {}, std::optional<std::string> QUE_CO = {});
// Three centred lines in a box on rows 11 to 15; waits for a key through TECLA_N, or for
// the key QUE_TECLA.
void CARTEL_3(std::string QUE_1, std::string QUE_2, std::string QUE_3,
              std::optional<std::string> QUE_COLOR = {}, std::optional<int> QUE_TECLA = {});

}  // namespace tolvo
