// The tools module's base routines, all in one include.
#pragma once
#include "tolvo/base/acceso.h"
#include "tolvo/base/box.h"
#include "tolvo/base/cartel.h"
#include "tolvo/base/consola.h"
#include "tolvo/base/fecha.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/ini.h"
#include "tolvo/base/numeros.h"
#include "tolvo/base/red.h"
#include "tolvo/base/str_0.h"
#include "tolvo/base/tecla_n.h"

namespace tolvo {

// Registers every base routine in the runtime's function table under its own name, so
// that expression strings (VALID texts, pick-list columns) can call them. Call once per
// runtime, after the runtime's own functions exist.
void registerBaseRoutines();

}  // namespace tolvo
