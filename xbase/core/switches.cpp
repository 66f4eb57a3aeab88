/*
 * Maps the engine's _SET_ names to their numbers and serves SET(n [, value]). setSwitch first
 * looks for a handler that another layer registered for the number through addSwitchHandler;
 * otherwise it works on the matching field of rt().set. Every helper reads the old value before
 * anything changes, applies the new value only when its type fits, and returns the old one. The
 * date format is the exception: it accepts only a mask that some SET DATE format produces, and
 * throws for any other text.
 */
#include "xbase/core/switches.h"

#include <map>
#include <string>

#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"

namespace xb {

namespace {

// switchNumber scans this table in order. The numbers are not contiguous: they run 1 to 47, then
// 100 to 117.
constexpr SwitchName kNames[] = {
    {"_SET_EXACT", 1},         {"_SET_FIXED", 2},         {"_SET_DECIMALS", 3},
    {"_SET_DATEFORMAT", 4},    {"_SET_EPOCH", 5},         {"_SET_PATH", 6},
    {"_SET_DEFAULT", 7},       {"_SET_EXCLUSIVE", 8},     {"_SET_SOFTSEEK", 9},
    {"_SET_UNIQUE", 10},       {"_SET_DELETED", 11},      {"_SET_CANCEL", 12},
    {"_SET_DEBUG", 13},        {"_SET_TYPEAHEAD", 14},    {"_SET_COLOR", 15},
    {"_SET_CURSOR", 16},       {"_SET_CONSOLE", 17},      {"_SET_ALTERNATE", 18},
    {"_SET_ALTFILE", 19},      {"_SET_DEVICE", 20},       {"_SET_EXTRA", 21},
    {"_SET_EXTRAFILE", 22},    {"_SET_PRINTER", 23},      {"_SET_PRINTFILE", 24},
    {"_SET_MARGIN", 25},       {"_SET_BELL", 26},         {"_SET_CONFIRM", 27},
    {"_SET_ESCAPE", 28},       {"_SET_INSERT", 29},       {"_SET_EXIT", 30},
    {"_SET_INTENSITY", 31},    {"_SET_SCOREBOARD", 32},   {"_SET_DELIMITERS", 33},
    {"_SET_DELIMCHARS", 34},   {"_SET_WRAP", 35},         {"_SET_MESSAGE", 36},
    {"_SET_MCENTER", 37},      {"_SET_SCROLLBREAK", 38},  {"_SET_EVENTMASK", 39},
    {"_SET_VIDEOMODE", 40},    {"_SET_MBLOCKSIZE", 41},   {"_SET_MFILEEXT", 42},
    {"_SET_STRICTREAD", 43},   {"_SET_OPTIMIZE", 44},     {"_SET_AUTOPEN", 45},
    {"_SET_AUTORDER", 46},     {"_SET_AUTOSHARE", 47},    {"_SET_LANGUAGE", 100},
    {"_SET_IDLEREPEAT", 101},  {"_SET_FILECASE", 102},    {"_SET_DIRCASE", 103},
    {"_SET_DIRSEPARATOR", 104}, {"_SET_EOF", 105},        {"_SET_HARDCOMMIT", 106},
    {"_SET_FORCEOPT", 107},    {"_SET_DBFLOCKSCHEME", 108}, {"_SET_DEFEXTENSIONS", 109},
    {"_SET_EOL", 110},         {"_SET_TRIMFILENAME", 111}, {"_SET_HBOUTLOG", 112},
    {"_SET_HBOUTLOGINFO", 113}, {"_SET_CODEPAGE", 114},   {"_SET_OSCODEPAGE", 115},
    {"_SET_TIMEFORMAT", 116},  {"_SET_DBCODEPAGE", 117},
};

// As a function-local static the map is built on first use, so an addSwitchHandler call made from
// another unit's static initialiser finds it ready.
std::map<int, SwitchHandler>& handlers() {
  static std::map<int, SwitchHandler> table;
  return table;
}

// Logical switches: .T./.F., or the texts "ON" and "OFF" as SET <switch> ON|OFF writes them.
Value logicalSwitch(bool& flag, const Value* v) {
  const Value old = Value::logical(flag);
  if (v) {
    if (v->isLogical()) {
      flag = v->log;
    } else if (v->isText()) {
      // Text is trimmed and upper-cased first, so " on " counts as ON. Any other word leaves the
      // flag unchanged, but the old value is still returned.
      const std::string word = upper(alltrim(v->str));
      if (word == "ON") flag = true;
      else if (word == "OFF") flag = false;
    }
  }
  return old;
}

Value numberSwitch(int& n, const Value* v) {
  const Value old = Value::integer(n);
  // The cast truncates toward zero, so SET(_SET_DECIMALS, 2.9) stores 2.
  if (v && v->isNumber()) n = static_cast<int>(v->num);
  return old;
}

Value textSwitch(std::string& s, const Value* v) {
  const Value old = Value::text(s);
  if (v && v->isText()) s = v->str;
  return old;
}

// The date format as the engine reports it ("dd/mm/yyyy"); a new one must be one of the
// formats of SET DATE, with two or four digits of year.
Value dateFormatSwitch(Settings& set, const Value* v) {
  // The old value is the current mask in lower case, such as "mm/dd/yy" for American without the
  // century.
  const Value old = Value::text(lower(dateMask(set)));
  if (!v || !v->isText()) return old;
  const std::string want = upper(alltrim(v->str));
  static constexpr DateFormat kFormats[] = {
      DateFormat::American, DateFormat::British, DateFormat::Ansi,  DateFormat::German,
      DateFormat::Italian,  DateFormat::Japan,   DateFormat::Usa};
  // Each format is tried with and without the century, so "DD/MM/YYYY" matches British with
  // century on. French is not in the list because its mask is the same as British.
  for (DateFormat f : kFormats)
    for (bool century : {false, true}) {
      Settings probe = set;
      probe.dateFormat = f;
      probe.century = century;
      if (dateMask(probe) == want) {
        // British and French write alike: a British setting stays British.
        if (!(f == DateFormat::British && set.dateFormat == DateFormat::French)) set.dateFormat = f;
        set.century = century;
        return old;
      }
    }
  // No mask matched, so both dateFormat and century are left as they were.
  throw argError(2020, "SET");
}

}  // namespace

std::span<const SwitchName> switchNames() { return kNames; }

std::optional<int> switchNumber(std::string_view name) {
  // No _SET_ name is shorter than six characters, so a shorter name cannot match and the scan is
  // skipped.
  if (name.size() < 6) return std::nullopt;
  const std::string u = upper(name);
  for (const SwitchName& s : kNames)
    if (u == s.name) return s.number;
  return std::nullopt;
}

Value setSwitch(int n, const Value* v) {
  // A registered handler takes precedence, even for a number that Settings also keeps.
  if (auto h = handlers().find(n); h != handlers().end()) return h->second(v);
  Settings& s = rt().set;
  switch (n) {
    case 1: return logicalSwitch(s.exact, v);
    case 3: return numberSwitch(s.decimals, v);
    case 4: return dateFormatSwitch(s, v);
    case 5: return numberSwitch(s.epoch, v);
    case 7: return textSwitch(s.defaultDir, v);
    case 8: return logicalSwitch(s.exclusive, v);
    case 9: return logicalSwitch(s.softseek, v);
    case 11: return logicalSwitch(s.deleted, v);
    case 17: return logicalSwitch(s.console, v);
    case 26: return logicalSwitch(s.bell, v);
    case 27: return logicalSwitch(s.confirm, v);
    case 28: return logicalSwitch(s.escape, v);
    case 29: return logicalSwitch(s.insert, v);
    case 30: return logicalSwitch(s.readexit, v);
    case 39: return numberSwitch(s.eventmask, v);
    case 45: return logicalSwitch(s.autopen, v);
    case 105: return logicalSwitch(s.eof, v);
    case 106: return logicalSwitch(s.hardcommit, v);
    case 110: return textSwitch(s.eol, v);
    // Known numbers that this runtime does not keep, such as 2 (_SET_FIXED), give nil and ignore
    // the new value.
    default: return Value::nil();
  }
}

// Registering a second handler for the same number replaces the first.
void addSwitchHandler(int n, SwitchHandler handler) { handlers()[n] = handler; }

}  // namespace xb
