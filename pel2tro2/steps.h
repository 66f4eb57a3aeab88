// The steps of an export run, called by MAIN in a fixed order. They meet only through
// tables; each reads the run state and never changes it. What a step hands back to the
// driver is its return value.
#pragma once
#include "pel2tro2/kestrum/kstr_cmp.h"
#include "pel2tro2/run.h"

namespace pel2tro2 {

void VENTAS(const Run& run);           // sales: trova_1, trova_2, Z report, trova_6, trova_6o
// Purchases: trova_3, trova_7; with the Kestrum template, the purchase book's lines (written
// to kstrcmp.txt and made into the spreadsheet by the driver, kestrum/spreadsheet.h).
PurchaseBook COMPRAS(const Run& run);
void O_S(const Run& run);              // health-insurance claims: trova_4, trova_5
void GEN_RENDI_CA_TR(const Run& run);  // Kestrum sales header file
void GEN_RENDI_DE_TR(const Run& run);  // Kestrum sales detail file
void VALRE_IN_TR(const Run& run);      // Kestrum values received
void TARJE_IN_TR(const Run& run);      // Kestrum card coupons
void CTACT_IN_TR(const Run& run);      // Kestrum current accounts
void A_TXT(const Run& run);            // delimited text copies trova_0.txt .. trova_7.txt

}  // namespace pel2tro2
