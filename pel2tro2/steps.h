// The steps of an export run, called by MAIN in a fixed order. They meet only through
// tables; each reads the run state and never changes it.
#pragma once
#include "pel2tro2/run.h"

namespace pel2tro2 {

void VENTAS(Run& run);           // sales: trova_1, trova_2, Z report, trova_6, trova_6o
void COMPRAS(Run& run);          // purchases: trova_3, trova_7, Kestrum purchase book
void O_S(Run& run);              // health-insurance claims: trova_4, trova_5
void GEN_RENDI_CA_TR(Run& run);  // Kestrum sales header file
void GEN_RENDI_DE_TR(Run& run);  // Kestrum sales detail file
void VALRE_IN_TR(Run& run);      // Kestrum values received
void TARJE_IN_TR(Run& run);      // Kestrum card coupons
void CTACT_IN_TR(Run& run);      // Kestrum current accounts
void A_TXT(Run& run);            // delimited text copies trova_0.txt .. trova_7.txt

}  // namespace pel2tro2
