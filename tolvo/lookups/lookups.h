// The entry look-ups of the suite's programs and the plan's prescription rules: the F1 pick
// lists (LAB8, whose browse keys LEDIT8 reads), the prescriber-licence obligation and
// prefixes, the controlled-drug test, the product filters and the plan's notes or page.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "xbase/core/value.h"

namespace tolvo {

// ---- prescription rules (reglas.cpp). They read the host's LIQUIDA (on the sale's plan)
// and PRODUCTO (controlling order "codigo") and write no table.
// The prescriber's licence number is mandatory for the plan and the sale at hand.
bool OBLI_MAT();
// A controlled drug: the current product (ES_PV false or absent), or any line of the sale
// with a quantity whose monodrug is not listed under filter 997 (ES_PV true).
bool ES_PSI(std::optional<bool> ES_PV = {});
// The current product passes filter FILTRO in mode TIPO_FILT ("I" include, "E" exclude) over
// the dimensions QUE_TABLAS2 ("L" laboratory, "D" department, "F" family, "M" monodrug).
bool VA_EL_LOD(double FILTRO, std::string TIPO_FILT, std::string QUE_TABLAS2);
// The dimension just sought passes (reads TIPO_FILT of the VA_EL_LOD that runs it).
bool CHK_FILT();
// The plan's licence prefix: CUAL 1 the national one, any other the provincial one.
std::string GET_MAT(double CUAL);
// F12 during a sale: the plan's notes, or with QVA on its page on the intranet.
void MIRA_MEMO(xb::Value P1 = {}, xb::Value P2 = {}, xb::Value P3 = {});
// The plan page's address for plan number CODIGO under the base address BASE (scheme, host
// and port); nothing unless BASE is an http or https address.
std::optional<std::string> planPage(const std::string& base, double codigo);

// ---- the pick-list browse function (ledit8.cpp): MODO and CAMPO as DBEDIT passes them.
int LEDIT8(int MODO, int CAMPO);

// ---- the pick-list dispatcher (lab8.cpp, lab8_plan.cpp): the F1 hot key of the entry
// fields, or a direct call with one of the tags "fla_stat", "concepto", "verfa", "verla",
// "VADEVI", "vermo".
void LAB8(xb::Value PEPE = {}, xb::Value P2 = {}, xb::Value P3 = {});

// ---- the host's plan-suspension test: SUS_LIQ(.F.) in the plan list's status column. A
// host program registers its own function under that name; without one the answer is false.
bool SUS_LIQ(std::optional<bool> P = {});

// Registers the look-ups' routines for expression strings (SUS_LIQ only when the host has
// not registered its own).
void registerLookupRoutines();

}  // namespace tolvo
