// The work-area operations that the tools module's routines use, in the engine's terms
// (SELECT, USE, SEEK, RLOCK...). One place binds them to xbase/table.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "xbase/core/value.h"

namespace tolvo::db {

bool fileExists(std::string_view name);  // FILE(): case-blind in the working directory

int area();                 // SELECT()
std::string alias();        // ALIAS() of the current area, "" when it holds no table
int areaOf(std::string_view alias);  // 0 when no area has it
void select(int area);
void selectAlias(std::string_view alias);
void selectFree();          // SELECT 0
// The routines' rule on leaving: the caller's area (noted by its alias) is selected again
// when it held a table; otherwise the area the routine used stays current.
void backTo(const std::string& callerAlias);

// USE NAME [ALIAS] [VIA] in the current area, shared or exclusive by SET EXCLUSIVE;
// a table held elsewhere leaves the area empty with the network-error flag set.
void use(std::string_view name, std::string_view alias = {}, std::string_view driver = {});
bool netErr();
void setIndex(std::string_view bag);  // attach a bag (its first order controls when none does)
void setOrder(std::string_view order);  // SET ORDER TO: a number ("2") or a tag name
void close();               // current area
void closeAll();

bool seek(const xb::Value& key);  // under SET SOFTSEEK; FOUND()
void goTop();
void goTo(long recno);
void skip(long n = 1);
bool eof();
long recno();
void setFilter(std::string_view condition);  // "" clears it

xb::Value field(std::string_view name);
void replace(std::string_view name, const xb::Value& v);

struct FieldInfo {
  std::string name;
  char type = 'C';
  int len = 0;
  int dec = 0;
};
std::vector<FieldInfo> fields();
xb::Value fieldAt(int index);  // 0-based

bool rlock();       // current record (releases the area's other record locks)
bool flock();       // whole table
void unlock();
void appendBlank(); // network-error flag set when the append lock is refused
void commitAll();

}  // namespace tolvo::db
