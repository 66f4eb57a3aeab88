/*
 * Maps each Run member to a memory variable of the same name through one table, kRunVars, so that
 * declaring a variable, reading one back and rebuilding the whole run state all use the same
 * name-to-member pairs. A lookup by name either finds the entry or throws. valueOf turns a member
 * into a typed value, and take reads a visible variable back into its member; both choose by the
 * member pointer's type with std::visit.
 */
#include "pel2tro2/run.h"

#include <variant>

#include "tolvo/base/bind/args.h"
#include "tolvo/base/bind/host.h"
#include "xbase/core/error.h"
#include "xbase/expr/memvar.h"

namespace pel2tro2 {
namespace {

// A run variable: its name and the member it stands for. The member's type gives the
// variable's: text, date (julian day), number, logical, or text that may be absent.
struct RunVar {
  const char* name;
  std::variant<std::string Run::*, int32_t Run::*, double Run::*, bool Run::*,
               std::optional<std::string> Run::*>
      member;
};

constexpr RunVar kRunVars[] = {
    {"QUE_ES", &Run::QUE_ES},         {"FE1", &Run::FE1},
    {"FE2", &Run::FE2},               {"PARAM4", &Run::PARAM4},
    {"SOLOCMP", &Run::SOLOCMP},       {"TROVA_TIRA", &Run::TROVA_TIRA},
    {"TROVA_PVEX", &Run::TROVA_PVEX}, {"ES_QVA", &Run::ES_QVA},
    {"HAY_KSTR", &Run::HAY_KSTR},     {"SUSU", &Run::SUSU},
    {"K2K2", &Run::K2K2},             {"MILLON1", &Run::MILLON1},
    {"MILLON2", &Run::MILLON2},       {"FEC_MI", &Run::FEC_MI},
    {"IVA_GEN_A", &Run::IVA_GEN_A},   {"ENTI_PAP", &Run::ENTI_PAP},
    {"CODIGO_FAR", &Run::CODIGO_FAR},
};

// A linear search over the seventeen entries; an unknown name throws xb::noVariable with that name
// instead of returning a default.
const RunVar& runVar(std::string_view name) {
  for (const RunVar& v : kRunVars)
    if (std::string_view(v.name) == name) return v;
  throw xb::noVariable(std::string(name));
}

xb::Value valueOf(const Run& run, const RunVar& var) {
  struct Visit {
    const Run& run;
    xb::Value operator()(std::string Run::*m) const { return xb::Value::text(run.*m); }
    xb::Value operator()(int32_t Run::*m) const { return xb::Value::date(run.*m); }
    xb::Value operator()(double Run::*m) const { return tolvo::numberValue(run.*m); }
    xb::Value operator()(bool Run::*m) const { return xb::Value::logical(run.*m); }
    xb::Value operator()(std::optional<std::string> Run::*m) const {
      // An absent optional becomes nil, so PARAM4 declared without a fourth argument is a nil
      // variable, not empty text.
      return run.*m ? xb::Value::text(*(run.*m)) : xb::Value::nil();
    }
  };
  return std::visit(Visit{run}, var.member);
}

void take(Run& run, const RunVar& var) {
  // A variable the caller did not declare leaves its member as it is, as one of another type.
  const xb::Value v = tolvo::HostVar(var.name).valueOr(xb::Value::nil());
  struct Visit {
    Run& run;
    const xb::Value& v;
    void operator()(std::string Run::*m) const { if (v.isText()) run.*m = v.str; }
    void operator()(int32_t Run::*m) const { if (v.isDate()) run.*m = v.jd; }
    void operator()(double Run::*m) const { if (v.isNumber()) run.*m = v.num; }
    void operator()(bool Run::*m) const { if (v.isLogical()) run.*m = v.log; }
    // Only text makes PARAM4 present; a nil variable leaves it as it was, which on a fresh Run is
    // absent.
    void operator()(std::optional<std::string> Run::*m) const { if (v.isText()) run.*m = v.str; }
  };
  std::visit(Visit{run, v}, var.member);
}

}  // namespace

void declareRunVar(const Run& run, std::string_view name) {
  const RunVar& var = runVar(name);
  xb::memvars().makePrivate(std::string(var.name), valueOf(run, var));
}

void takeRunVar(Run& run, std::string_view name) { take(run, runVar(name)); }

Run runFromMemvars() {
  Run run;
  // Entries are taken in table order. maxWaiting has no entry, so a Run built here always keeps
  // 4096, and SOLOCMP stays "N" when no text variable of that name is visible.
  for (const RunVar& var : kRunVars) take(run, var);
  return run;
}

}  // namespace pel2tro2
