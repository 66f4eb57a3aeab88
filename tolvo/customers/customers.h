// The customer register: the suite's customer table reg_afi edited one record at a time
// through an edit buffer of memory variables, in one of three form layouts, with the field
// checks that run while a form is filled in and the browse that ties them together.
#pragma once
#include <optional>
#include <span>
#include <string>

#include "xbase/core/value.h"

namespace tolvo {

// ---- the edit buffer (buffer.cpp)
// Loads every edit variable (NOM_AFI2, CALLE2, CUIT2 ...) from the current record of the
// current work area; the end-of-file position loads blanks, zeros and empty dates. Variables
// that are not visible are created in the caller's scope. Returns true.
bool CARGA_CL();
// Writes the edit buffer into the current record of the current work area. The caller holds
// the record lock (or the append lock of a new record) and releases it; nothing is
// committed here. The customer bags that the work area lacks are attached first, so every
// order of the table stays current.
void REEMPLA_CL();

// ---- the forms (panza.cpp): draw layout "0", "1" or "2" and add its entry fields, with their
// pictures, VALID and WHEN conditions, to the pending list GETLIST. They read nothing.
void PANZA5();
void PANZA55();
void PANZA56();

// ---- the checks (checks.cpp, get_zona.cpp)
bool PONE_TDOC();   // WHEN of TIPO_DOC2: the document-type hint
bool SACA_TDOC();   // first term of its VALID: removes the hint
// True for an empty CUIT or one with the right check digit (text with or without dashes,
// or a number).
bool VALCUIT(xb::Value CUIT);
bool OK_DOCU();     // VALID of DOCUMENTO2
bool OK_LEGAJO();   // VALID of AF_OS32
bool GET_ZONA();    // WHEN of ZONA2: the delivery zone

// ---- the register (modicli.cpp, mo_pu.cpp)
// The register in layout MODO ("0" full, "1" fiscal, "2" short; "0" when not passed).
void MODICLI(std::optional<std::string> MODO = {});
// Hot-key entry: F4 opens the full form, F8 the fiscal one, F9 the short one.
void MODICLI2(xb::Value P1 = {}, xb::Value P2 = {}, xb::Value P3 = {});
// The search box: seeks the typed text in the current order (ORDEN).
void BUSCA23();
// F3 during an entry: ends it (except in a question box).
void TOCADO(xb::Value P1 = {}, xb::Value P2 = {}, xb::Value P3 = {});
// F4 during an edit: the accumulated points, written at once under the record lock.
void MO_PU(xb::Value P1 = {}, xb::Value P2 = {}, xb::Value P3 = {});

// Registers the register's routines for expression strings.
void registerCustomerRoutines();

}  // namespace tolvo
