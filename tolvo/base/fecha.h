// Business date, status line and colour scheme.
#pragma once
#include <cstdint>

#include "xbase/core/value.h"

namespace tolvo {

// The business date: FECHA of the first record of the table named by ARCH_FECHA (the
// computer's date when the user gives up waiting for it). Sets SYS_FEC.
xb::Value DATE1();  // a date value
// Shows SYS_FEC at row 0, column 72: blinking white on red when it is not today's date.
void PUT_SYS_FEC();
// Draws the status line (row 0) and leaves NORMAL as the current colour.
void SYS_R();
// Sets the colour scheme NORMAL, REVERSO, SUBRAYA, INTENSO, INTENSO2 (monochrome, or
// colour when the display shows colours).
void TOLVO();

}  // namespace tolvo
