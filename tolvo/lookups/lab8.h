// The pick-list dispatcher's inner parts, shared by its two files.
#pragma once
#include <span>
#include <string>

#include "tolvo/base/pick_list.h"

namespace tolvo::lab8 {

// What the running look-up knows: the entry field's name (upper case), the tag of a direct
// call and the key that started it.
struct Call {
  std::string name;
  std::string tag;
  int key = 0;
};

// The ordinary cases of the case table, in its order (for the tests that walk the cases).
std::span<const PickCase> cases();
// The plan's own member and prescriber lists (lab8_plan.cpp), for the same tests.
std::span<const PickCase> planLists();
// Runs CASE with the list's colours and LEDIT8. True when a record was chosen.
bool run(const PickCase& c, PickOptions opt = {});
// The same over a table the case's caller opened with openPickTable and moved in since.
bool runOpened(const PickCase& c);
// The ordinary comparison of texts (a name beginning with the listed one matches while
// exact comparison is off).
bool same(std::string_view a, std::string_view b);
// Hot key CODE bound to the routine NAME ("" releases it).
void bind(int code, std::string_view routine);
int hostKey(const char* name);  // F1 ... F9 as the host keeps them

// The customer, registry, plan and rate cases (lab8_plan.cpp).
void customerCase(const Call& call);   // CODCLI2
void affiliateCase(const Call& call);  // NROAFI2, NROAFI32
void doctorCase(const Call& call);     // MATRIC2
void clinicCase(const Call& call);     // CLIN2
void rateCase(const Call& call);       // TAR12
void planCase(const Call& call);       // LIQUID, LIQ, AHORA

}  // namespace tolvo::lab8
