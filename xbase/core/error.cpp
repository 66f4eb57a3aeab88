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

std::string dosErrorMeaning(int dos) {
  // The codes the table and file layers report: the operating system's error numbers, and
  // 32, the sharing violation the engine reports for a file another program holds.
  switch (dos) {
    case 2: return "file not found";
    case 3: return "folder not found";
    case 5: case 13: return "permission denied";
    case 20: return "a part of the path is not a folder";
    case 21: return "is a folder";
    case 27: case 28: return "disk full";  // 27: past the size this account may write
    case 29: return "not a regular file (a FIFO or a device), not opened";
    case 31: return "a file with a second name (a hard link), not written through";
    case 30: return "read-only disk";
    case 32: return "in use by another program";
    case 40: return "a symbolic link, not written through";
    default: return "error " + std::to_string(dos);
  }
}

std::string explainDosError(std::string text, int dos) {
  if (dos == 0) return text;
  const std::string code = "(DOS Error " + std::to_string(dos) + ")";
  if (const auto at = text.find(code); at != std::string::npos)
    text.insert(at + code.size() - 1, ": " + dosErrorMeaning(dos));
  return text;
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

Error readError(const std::string& file, int os, const std::string& op) {
  return Error("DBFCDX", eg::Read, 1010, "Read error", op, file, os);
}

Error writeError(const std::string& file, int os, const std::string& op) {
  return Error("DBFCDX", eg::Write, 1011, "Write error", op, file, os);
}

Error corruption(const std::string& file, const std::string& op) {
  return Error("DBFCDX", eg::Corruption, 1012, "Corruption detected", op, file);
}

Error boundError(int sub, const std::string& op) {
  return Error("BASE", eg::Bound, sub, "Bound error", op);
}

Error stringOverflow(const std::string& fn) {
  return Error("BASE", eg::StrOverflow, 1234, "String overflow", fn);
}

Error invalidFileName(const std::string& name) {
  return Error("BASE", eg::Open, 2010, "Invalid file name", {}, name);
}

Error tableArgError(const std::string& op, const std::string& file) {
  return Error("DBCMD", eg::Arg, 1001, "Argument error", op, file);
}

Error dataTypeError(const std::string& field) {
  return Error("DBFCDX", eg::DataType, 1020, "Data type error", field);
}

Error dataWidthError(const std::string& field) {
  return Error("DBFCDX", eg::DataWidth, 1021, "Data width error", field);
}

Error variableTypeError(const std::string& name) {
  return Error("BASE", eg::DataType, 1003, "Data type error", name);
}

Error appendLockFailed(const std::string& op, const std::string& file) {
  return Error("DBFCDX", eg::AppendLock, 1024, "Append lock failed", op, file);
}

Error noField(const std::string& name, const std::string& alias) {
  return Error("DBCMD", eg::NoVar, 1003, "Variable does not exist", name, alias);
}

Error notIndexed(const std::string& op, const std::string& file) {
  return Error("DBFCDX", eg::NoOrder, 1201, "Work area not indexed", op, file);
}

Error invalidKey(const std::string& file) {
  return Error("DBFCDX", eg::DataWidth, 1026, "Invalid key", {}, file);
}

Error keyWidthError(const std::string& tag, const std::string& file) {
  return Error("DBFCDX", eg::DataWidth, 1026, "Data width error", tag, file);
}

Error keyLimitExceeded(const std::string& tag, const std::string& file) {
  return Error("DBFCDX", eg::Limit, 1026, "Limit exceeded", tag, file);
}

Error writeNotAllowed(const std::string& file) {
  return Error("DBFCDX", eg::Readonly, 1025, "Write not allowed", {}, file);
}

Error lockError(const std::string& file, int os) {
  return Error("DBFCDX", eg::Lock, 1038, "Lock error", {}, file, os);
}

Error memFileOpenError(const std::string& file, int os) {
  return Error("BASE", eg::Open, 2005, "Open error", "RESTORE", file, os);
}

Error memFileCreateError(const std::string& file, int os) {
  return Error("BASE", eg::Create, 2006, "Create error", "SAVE", file, os);
}

Error memFileCorruption(const std::string& file, const std::string& op) {
  return Error("BASE", eg::Corruption, 2005, "Corrupted memory file", op, file);
}

Error outputCreateError(const std::string& file, int os, const std::string& op) {
  return Error("BASE", eg::Create, 2013, "Create error", op, file, os);
}

Error outputWriteError(const std::string& file, int os, const std::string& op) {
  return Error("BASE", eg::Write, 2014, "Write error", op, file, os);
}

Error printError(const std::string& job) {
  return Error("BASE", eg::Print, 2015, "Print error", {}, job);
}

Error noKeyToCome(const std::string& what) {
  return Error("TERM", eg::Unsupported, 0, what);
}

Error routineOpenError(const std::string& op, const std::string& file) {
  return Error("BASE", eg::Open, 1001, "Open error", op, file);
}

Error dataFault(const std::string& desc, const std::string& op, const std::string& file) {
  return Error("BASE", eg::Corruption, 0, desc, op, file);
}

}  // namespace xb
