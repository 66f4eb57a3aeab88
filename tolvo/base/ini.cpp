#include "tolvo/base/ini.h"

#include "tolvo/base/bind/tables.h"
#include "tolvo/base/red.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"
#include "xbase/core/error.h"

namespace tolvo {

namespace {
constexpr const char* kIniFile = "ini.dbf";
constexpr const char* kIniTable = "ini";
constexpr std::size_t kNameWidth = 15;

// ini opened with its bag in the lowest free area, soft seek off, on the record of the key
// when found. When it goes, ini is closed and the caller's area selected again.
class IniRecord {
 public:
  IniRecord(const std::string& cual, const std::string& pto) {
    db::selectFree();
    area_ = db::area();
    db::use(kIniTable, kIniTable);
    db::setIndex(kIniTable);
    xb::rt().set.softseek = false;  // a missing key must never land on the next setting
    found = db::seek(xb::Value::text(iniKey(cual, pto)));
  }
  ~IniRecord() {
    xb::deferFailures([this] {
      db::select(area_);
      db::close();
    });
  }
  IniRecord(const IniRecord&) = delete;
  IniRecord& operator=(const IniRecord&) = delete;

  bool found = false;

 private:
  const db::CallerArea caller_;  // made first, so selected again last
  int area_ = 0;
};
}  // namespace

std::string iniKey(const std::string& CUAL, const std::string& PTO) {
  std::string key = xb::upper(CUAL);
  key.resize(kNameWidth, ' ');
  if (xb::textEquals(PTO, "0", xb::rt().set.exact)) key += " 0";
  else key += xb::strNumber(xb::valNumber(PTO), 2, 0);
  return key;
}

xb::Value GET_INI(std::string CUAL, std::string PTO, xb::Value DEFA) {
  XB_ROUTINE("GET_INI");
  if (DEFA.isNil()) DEFA = xb::Value::text("");
  // The parameters are the routine's private variables, visible to what it calls.
  xb::PrivateScope scope;
  xb::Memvars& mv = xb::memvars();
  mv.makePrivate("CUAL", xb::Value::text(CUAL));
  mv.makePrivate("PTO", xb::Value::text(PTO));
  mv.makePrivate("DEFA", DEFA);
  if (!db::fileExists(kIniFile)) return DEFA;

  std::string value;
  {
    const IniRecord ini(CUAL, PTO);
    if (ini.found) {
      const xb::Value v = db::field("VALOR");
      if (v.isText()) value = xb::alltrim(v.str);
    }
  }
  return value.empty() ? DEFA : xb::Value::text(std::move(value));
}

std::string GET_INI(std::string CUAL, std::string PTO, std::optional<std::string> DEFA) {
  return GET_INI(std::move(CUAL), std::move(PTO), xb::Value::text(DEFA.value_or(""))).str;
}

void PUT_INI(std::string CUAL, std::string PTO, std::string DEFA) {
  XB_ROUTINE("PUT_INI");
  if (!db::fileExists(kIniFile)) return;
  const IniRecord ini(CUAL, PTO);
  if (ini.found) {
    RBLOQUEO2();
    db::replace("VALOR", xb::Value::text(xb::alltrim(DEFA)));
    db::unlock();
  }
}

}  // namespace tolvo
