// The product panel and statistics, and the product-data maintenance routines that the
// suite's product-maintenance and back-office programs call when product data change.
#pragma once
#include <optional>
#include <string>

#include "xbase/core/value.h"

namespace tolvo {

// --- Product-data maintenance -----------------------------------------------------------

// The product code as the suite's tables key it: the number right-aligned in 7 places, as
// STR writes it. Text is read as VAL reads it; blank or unreadable text is code 0.
std::string codigoKey(const xb::Value& code);

// Carries a change of product code into the sale items (compitem), the purchase items
// (compras) and the monthly statistics tables of the six months before the business month.
// Both codes are taken in key form first; a zero old or new code, or two equal codes,
// change nothing.
void CASCADA(xb::Value CO_VIEJO, xb::Value CO_NUEVO);
// The 69-character display description of the current product of alias CUAL (producto when
// empty): the name (first 44 characters of DESCRIPX), a blank and the presentation (last 24).
std::string GEN_DESCX(std::optional<std::string> CUAL = {});
// Logs a change of price, cost, margin, offer or department in log_pre and, called from the
// locked product record of a product the drug database does not price, stamps its FEC_ACTU.
void IN_LOG_PRE(xb::Value COD, std::string CAMPO, xb::Value VIE, xb::Value NUE, xb::Value VENDE,
                std::optional<std::string> LISTA2 = {});
// Unpacks the price archive ("P") or a registry's archives under the data root ("V", "A",
// "M", "C", "N") with 7z; a registry's archive is deleted once it unpacked.
void PROCESA_ZIP(std::string QUE);

// --- Sales statistics ------------------------------------------------------------------

// The statistics screen of the product CO (memory variable) of the product table AREA_P.
void SPEED2();
// Figure COLUMNA ("ant_1" .. "ant_12", "ventas_mes") of the branch current in the current
// work area, for the current product of AREA_P.
xb::Value GET_VENXSUC(std::string COLUMNA);
// Cell 14 of row NS of VECTOR_V: the average of its cells 1 to CUANTOS.
void GET_PRO();
// "Ene24" (LOC beginning with "L", the default) or "En24".
std::string CALC_MES(xb::Value FECHAXX, std::optional<std::string> LOC = {});

// --- Product information panel ---------------------------------------------------------

// The panel of product CO (7-character key) of the product table AREA_P ("producto"); with
// VER_STK (default true) the branch stock box and the panel's keys.
void SPEED_STAT(xb::Value CO, std::optional<std::string> AREA_P = {},
                std::optional<bool> VER_STK = {});
void GET_STOCKS();
void GET_MULTI();
std::string GET_ULTCPA(xb::Value CO2);
std::string GET_LISTA4(std::optional<std::string> CUAL = {});

// Registers the routines above in the runtime's function table.
void registerProductRoutines();

}  // namespace tolvo
