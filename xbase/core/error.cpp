#include "xbase/core/error.h"

namespace xb {
namespace {
std::string buildWhat(const std::string& subsys, int sub, const std::string& desc,
                      const std::string& op, const std::string& file, int os) {
  std::string s = "Error " + subsys + "/" + std::to_string(sub) + "  " + desc;
  if (!file.empty())
    s += ": " + file;
  else if (!op.empty())
    s += ": " + op;
  if (os != 0) s += " (DOS Error " + std::to_string(os) + ")";
  return s;
}
}  // namespace

namespace {
// Set once at start-up by the platform layer; reading the chain has no other effect.
detail::CallStackHook callStackHook = nullptr;
}  // namespace

Error::Error(std::string subsys, int gen, int sub, std::string desc, std::string op,
             std::string file, int os)
    : std::runtime_error(buildWhat(subsys, sub, desc, op, file, os)),
      subsystem(std::move(subsys)),
      genCode(gen),
      subCode(sub),
      description(std::move(desc)),
      operation(std::move(op)),
      fileName(std::move(file)),
      osCode(os) {
  if (callStackHook) stack = callStackHook();
}

namespace detail {
void setCallStackHook(CallStackHook hook) { callStackHook = hook; }
}  // namespace detail

std::string Error::reportLine() const {
  return buildWhat(subsystem, subCode, description, operation, fileName, osCode);
}

std::string formatErrorReport(const Error& e, const CallStack& stack, const std::string& newline) {
  std::string s = newline + e.reportLine();
  for (const CallFrame& f : stack)
    s += newline + "Called from " + f.routine + "(" + std::to_string(f.line) + ")  ";
  return s;
}

Error noVariable(const std::string& name) {
  return Error("BASE", eg::NoVar, 1003, "Variable does not exist", name);
}

Error argError(int sub, const std::string& op) {
  return Error("BASE", eg::Arg, sub, "Argument error", op);
}

Error arrayDimensionError() { return Error("BASE", eg::Bound, 1131, "Bound error", "array dimension"); }

Error undefinedFunction(const std::string& name) {
  return Error("BASE", eg::NoFunc, 1001, "Undefined function", name);
}

Error syntaxError(const std::string& text) {
  return Error("BASE", eg::Syntax, 1449, "Syntax error", text);
}

Error noAlias(const std::string& alias) {
  return Error("BASE", eg::NoAlias, 1002, "Alias does not exist", alias);
}

Error noTable(const std::string& op) {
  return Error("DBCMD", eg::NoTable, 2001, "Workarea not in use", op);
}

Error openError(int sub, const std::string& file, int dos) {
  return Error("DBFCDX", eg::Open, sub, "Open error", {}, file, dos);
}

Error heldElsewhere(const std::string& file) {
  constexpr int kSharingViolation = 32;  // the DOS error the engine reports for a held file
  return openError(1001, file, kSharingViolation);
}

Error lockRequired(const std::string& file) {
  return Error("DBFCDX", eg::Unlocked, 1022, "Lock required", {}, file);
}

Error exclusiveRequired(const std::string& file) {
  return Error("DBFCDX", eg::Shared, 1023, "Exclusive required", {}, file);
}

Error readOnly(const std::string& file) {
  return Error("DBFCDX", eg::Readonly, 1025, "Read-only", {}, file);
}

Error aliasInUse(const std::string& alias) {
  return Error("DBCMD", eg::DupAlias, 1011, "Alias already in use", alias);
}

Error tableCreateError(const std::string& file, int dos) {
  return Error("DBFCDX", eg::Create, 1004, "Create error", {}, file, dos);
}

Error fileOpenError(const std::string& file, int dos) {
  return Error("BASE", eg::Open, 2012, "Open error", {}, file, dos);
}

Error fileCreateError(const std::string& file, int dos) {
  return Error("BASE", eg::Create, 2012, "Create error", {}, file, dos);
}

Error fileWriteError(const std::string& file, int dos) {
  return Error("BASE", eg::Write, 2016, "Write error", {}, file, dos);
}

}  // namespace xb
