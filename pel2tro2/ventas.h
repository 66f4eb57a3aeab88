// The sales step's own variables and the routines that serve it. VENTAS owns them for one
// call; GET_TER, CALC_GRA, GET_ZETA, ES_EL_ULTI and COMPACTA_N1 read and change them as the
// step's private variables.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pel2tro2/run.h"
#include "tolvo/base/bind/tables.h"

namespace pel2tro2 {

struct Ventas {
  std::string QUE_COMPTES;  // document types exported
  std::string DEPTO_0;      // name of department 0, for rounding records
  double LAST_NUT = 0;      // ticket number of the last document GET_ZETA found items for
  std::string itemsOf;      // compitem stands on the first item of this document (GET_ZETA)

  // Work areas of the walk.
  int aCieLote = 0, aTrova1 = 0, aTrova2 = 0, aLogZeta = 0, aCompitem = 0, aCompenca = 0,
      aCtaMad = 0;
  xb::FieldRef headerCompte, headerNumber, headerPtoVta, headerNuFiscal;  // compenca, for GET_ZETA
  xb::FieldRef itemCompte, itemNumber, itemNut;               // compitem, for GET_ZETA
  xb::FieldRef zetaPtoVta, zetaNut, zetaZeta;                 // log_zeta
  xb::FieldRef t1Iva;                                         // trova_1, for CALC_GRA

  // cie_lote, read once: "POS"+"CIE_ACTUAL" as two digits, and TERMINAL, in record order.
  bool hasCieLote = false;
  std::vector<std::pair<std::string, double>> closures;

  // Reconciliation: compenca and compitem opened by the first ES_EL_ULTI and closed by
  // the step when the groups are done.
  int aUltiEnca = 0, aUltiItem = 0, aTrova1z = 0;
};

// Order of the Z closures the walk looks tickets up in; the reconciliation builds another.
inline constexpr const char* kZetaFilter = "fecha>date()-365";
// Documents walked between two renewals of the read locks of the sales bags.
inline constexpr int kDocsPerLock = 256;

// The stages of VENTAS after its walk (conciliacion_z.cpp, resumen_pagos.cpp).
void reconcileZetas(const Run& run, Ventas& v);
void summarizePayments(const Run& run);

double GET_TER(Ventas& v, const std::string& CUAL);
double CALC_GRA(const Run& run, Ventas& v);
double GET_ZETA(Ventas& v);
bool ES_EL_ULTI(Ventas& v);
void COMPACTA_N1(const Run& run);

}  // namespace pel2tro2
