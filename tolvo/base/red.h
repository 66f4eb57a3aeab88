// Shared tables on the network directory: opening with retries while another workstation
// holds a table exclusively, record and file locks and appends with retries, the fatal
// network alarm, and two work-area utilities.
#pragma once
#include <optional>
#include <string>

namespace tolvo {

// Opens ARCHIVO in the current area (alias APODO, driver EL_DRIVER when not empty),
// retrying while it is held exclusively; from the 5th refusal a box shows. False when the
// user gave up with Esc.
bool NETUSE(std::string ARCHIVO, std::optional<std::string> APODO = {},
            std::optional<std::string> EL_DRIVER = {});
// Locks the current record / the whole table, retrying without end (box from the 5th try,
// then a try about every 0.4 second). Always true.
bool RBLOQUEO2();
bool RBLOQUEO();
// Appends a blank record (current and locked), retrying with a notice until it succeeds.
void APENDIZAR();
// Fatal network alarm: waits for a key, then ends the program.
[[noreturn]] void ALARMA();
// Reads the current record again from the table.
void REFRESCA();
// Whether the table of area DONDE (default: the current one) has a field named CUAL.
bool HAY_CAMPO(std::string CUAL, std::optional<std::string> DONDE = {});

}  // namespace tolvo
