// Console utilities: text logs, command lines with the screen kept, pauses, font and screen
// mode, and the key stuffers that hot keys are bound to.
#pragma once
#include <string>

namespace tolvo {

// Appends CR LF and LI3 to file AR3 (created when missing). Returns 0, also on failure.
int PUTLOGTXT(std::string AR3, std::string LI3);
// Runs "%COMSPEC% /c QR" with the screen saved and restored (the suite's "start", "7z e"
// and "del" lines as programs with argument lists). True when it ran and ended well.
bool RUN2(std::string QR);
// Waits more than CUANTO seconds without reading the keyboard.
void PAUSA(double CUANTO);
// One font step down after Ctrl+keypad minus, else one step up.
bool CHG_SIZEX();
// Requests font height +S2 (width half of it); -1 steps further down until the terminal
// accepts a smaller font.
bool CHG_SIZE(int S2);
// "80x25", "132x50", "80x50", "80x30" with the matching font.
bool MODO_PANT(std::string TIPO2);

// Key stuffers (hot-key routines; each returns true).
bool PUT_NADA();
bool PUT_ENTER();
bool PUT_ARROBA();
bool PUT_ESCAPE();
bool PUT_ABAJO();
bool PUT_ARRIBA();
bool PUT_COPY();
bool PUT_PASTE();

}  // namespace tolvo
