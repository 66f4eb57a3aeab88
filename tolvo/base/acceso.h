// Operator access control: log-in check, masked entry, password scrambling, record
// checksum, task permissions with the supervisor override, change of salesperson.
#pragma once
#include <optional>
#include <span>
#include <string>

#include "xbase/core/value.h"

namespace tolvo {

// Scrambles or unscrambles (the same operation) a stored password; same length.
std::string CRIPTA(std::string QUE);

// One field of a record as the checksum sees it.
struct CrcField {
  std::string name;
  char type = 'C';
  int len = 0;
  int dec = 0;
  xb::Value value;
};
long long crc31(std::span<const CrcField> fields);
// Checksum of the current record of the current work area.
long long GET_CRC_31();

// Masked entry of up to LA1 characters at (LI1, CO1). TOCA1 is set to 0, and to ESCAPAR
// when Esc ends the entry (then DEVO2 trimmed, or "", is returned).
std::string TOMARSEC(int LI1, int CO1, int LA1, double& TOCA1, std::optional<bool> VISI = {},
                     std::optional<std::string> DEVO2 = {});
// VALID routine of operator-number fields: "CAJERO" checks a cashier, anything else a
// salesperson. Needs acceso2 open with the order of acceso21 controlling.
bool OK_VENDE(std::string QUE, double QUIEN);
// Changes the salesperson ("V", default) or the cashier. False when Esc ended the entry.
bool TRAE_VDDR(std::optional<std::string> CUAL = {});
// May salesperson VDDR run task PASADO? MODO_SUP asks without the password dialog.
bool PUEDE(int PASADO, std::optional<bool> MODO_SUP = {});
// PUEDE with the supervisor override (logged in tbl_cho when that table exists).
bool PUEDEN(int PASADO);
// True when task PASADO has no password (or no record).
bool EMPTY_CLA(int PASADO);

}  // namespace tolvo
