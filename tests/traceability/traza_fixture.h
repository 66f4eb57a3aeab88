// The tools base's fixture with the traceability routines registered and the host's
// traceability variables declared as the sale program declares them (texts of their
// widths, empty dates), plus the product being dispensed and the business-date table.
#pragma once
#include <string>

#include "fixture.h"  // tests/tolvo_base
#include "xbase/core/value.h"

namespace tolvo::test {

class TrazaTest : public BaseTest {
 protected:
  void SetUp() override;
  // producto with one record per row (TRAZA, TRAZA_F, CODPROD, CODVAR, DESCRIP), open
  // shared under its alias on record 1.
  void abrirProducto(const std::vector<std::vector<xb::Value>>& filas);
  // The business date in the table ARCH_FECHA names.
  void fechaNegocio(int y, int m, int d);
  std::string texto(const char* var) const;  // a host variable's text (VALTYPE checked)
  int32_t fecha(const char* var) const;       // a host variable's date
  // Keys waiting in the keyboard buffer, taken out.
  std::vector<int> teclasPendientes();
};

// GTIN of the packs in the tests.
inline const std::string kG = "07791234567890";

}  // namespace tolvo::test
