/*
 * Builds the runtime's errors. Each named constructor fills an Error with a subsystem, generic
 * code, sub code, description and an operation or a file, and buildWhat turns these into the one
 * report line used both as what() and by reportLine. The platform layer installs a call-stack
 * hook, which every Error consults when it is built. Operating-system codes are put into words
 * through a single table, and a failure that cannot be thrown where it happens is kept in the
 * runtime to be rethrown later.
 */
#include "xbase/core/error.h"

#include <cerrno>
#include <utility>

#include "xbase/core/runtime.h"

namespace xb {
namespace {
std::string buildWhat(const std::string& subsys, int sub, const std::string& desc,
                      const std::string& op, const std::string& file, int os) {
  // Example: argError(1081, "+") reads "Error BASE/1081  Argument error: +"; a file name takes the
  // place of the operation when both are given.
  std::string s = "Error " + subsys + "/" + std::to_string(sub) + "  " + desc;
  if (!file.empty())
    s += ": " + file;
  else if (!op.empty())
    s += ": " + op;
  // openError(1001, "x.dbf", 32) ends in "Open error: x.dbf (DOS Error 32)"; there is no suffix
  // when the code is 0.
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
  // Without a hook the stack stays as default-built.
  if (callStackHook) stack = callStackHook();
}

namespace detail {
void setCallStackHook(CallStackHook hook) { callStackHook = hook; }
}  // namespace detail

std::string Error::reportLine() const {
  // Built again from the fields, so it gives the same text as what().
  return buildWhat(subsystem, subCode, description, operation, fileName, osCode);
}

std::string formatErrorReport(const Error& e, const CallStack& stack, const std::string& newline) {
  std::string s = newline + e.reportLine();
  for (const CallFrame& f : stack)
    s += newline + "Called from " + f.routine + "(" + std::to_string(f.line) + ")  ";
  return s;
}

namespace {
// What each code the table and file layers carry means. The code is the operating system's
// error number (errno), which for the common cases is also the DOS number the suite shows
// (2 file not found, 28 disk full...); the layers put 32, the sharing violation the engine
// reports for a file another program holds, in its place, and 3 for a path whose folder is
// missing. One table, so an errno is explained the same way in every report.
struct Meaning {
  int code;
  const char* text;
};
// Searched from the top, and the first match wins; several codes share one text.
constexpr Meaning kMeanings[] = {
    {EPERM, "operation not permitted"},
    {ENOENT, "file not found"},
    {3, "folder not found"},  // DOS: path not found
    {EIO, "input/output error"},
    {ENXIO, "no such device"},
    {EBADF, "file not open"},
    {EAGAIN, "lock not available"},
    {ENOMEM, "out of memory"},
    {EACCES, "permission denied"},
    {EBUSY, "device or file busy"},
    {EEXIST, "file already exists"},
    {EXDEV, "not on the same disk"},
    {ENODEV, "no such device"},
    {ENOTDIR, "a part of the path is not a folder"},
    {EISDIR, "is a folder"},
    {EINVAL, "invalid argument"},
    {ENFILE, "too many open files in the system"},
    {EMFILE, "too many open files"},
    {ETXTBSY, "file busy"},
    {EFBIG, "disk full"},  // past the size this account may write
    {ENOSPC, "disk full"},
    {EROFS, "read-only disk"},
    {32, "in use by another program"},  // DOS: sharing violation
    {ENAMETOOLONG, "file name too long"},
    {ENOLCK, "lock not available"},
    {ENOTEMPTY, "folder not empty"},
    {ELOOP, "a symbolic link, not written through"},
    {EOVERFLOW, "file too large"},
    {ENOTCONN, "network share not connected"},
    {ETIMEDOUT, "network share not answering"},
    {EHOSTDOWN, "network share not answering"},
    {EHOSTUNREACH, "network share not answering"},
    {ESTALE, "network file gone (stale handle)"},
    {EDQUOT, "disk full (quota)"},
    // The file layer's refusals (files.h).
    {ESPIPE, "not a regular file (a FIFO or a device), not opened"},
    {EMLINK, "a file with a second name (a hard link), not written through"},
};
// The table lists only EAGAIN; this check makes sure EWOULDBLOCK finds the same entry.
static_assert(EAGAIN == EWOULDBLOCK, "one text for both");
}  // namespace

std::string dosErrorMeaning(int dos) {
  for (const Meaning& m : kMeanings)
    if (m.code == dos) return m.text;
  // A code not in the table is shown by its number: 99 gives "error 99".
  return "error " + std::to_string(dos);
}

std::string explainDosError(std::string text, int dos) {
  if (dos == 0) return text;
  const std::string code = "(DOS Error " + std::to_string(dos) + ")";
  // Inserts the meaning just before the closing parenthesis, so "(DOS Error 2)" becomes "(DOS
  // Error 2: file not found)"; only the first occurrence changes, and text without the marker
  // comes back as it was.
  if (const auto at = text.find(code); at != std::string::npos)
    text.insert(at + code.size() - 1, ": " + dosErrorMeaning(dos));
  return text;
}

void deferFailure(std::exception_ptr failure) noexcept {
  // The try covers rt() and the move; anything thrown is swallowed, so the noexcept holds.
  try {
    std::exception_ptr& kept = rt().deferred;
    // Only the first failure is kept; later ones are dropped until it is rethrown or forgotten.
    if (!kept) kept = std::move(failure);
  } catch (...) {
    // No runtime to keep it in: the program is ending anyway.
  }
}

void rethrowDeferred() {
  // The slot is cleared before the rethrow, so each kept failure is thrown once.
  if (std::exception_ptr& kept = rt().deferred) std::rethrow_exception(std::exchange(kept, nullptr));
}

void forgetDeferred() noexcept {
  // Reads currentRuntime directly rather than through rt(), so without a runtime it does nothing.
  if (detail::currentRuntime) detail::currentRuntime->deferred = nullptr;
}

Error noVariable(const std::string& name) {
  // Variable lookups and field lookups (noField) share sub code 1003 and this description.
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
  // A held file therefore reads "Open error: FILE (DOS Error 32)", and explainDosError adds "in
  // use by another program".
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
  // When FILE is given, the report line shows it instead of OP.
  return Error("DBCMD", eg::Arg, 1001, "Argument error", op, file);
}

Error dataTypeError(const std::string& field) {
  return Error("DBFCDX", eg::DataType, 1020, "Data type error", field);
}

Error dataWidthError(const std::string& field) {
  return Error("DBFCDX", eg::DataWidth, 1021, "Data width error", field);
}

Error variableTypeError(const std::string& name) {
  // Same sub code as noVariable, told apart by the DataType generic code and its description.
  return Error("BASE", eg::DataType, 1003, "Data type error", name);
}

Error appendLockFailed(const std::string& op, const std::string& file) {
  return Error("DBFCDX", eg::AppendLock, 1024, "Append lock failed", op, file);
}

Error noField(const std::string& name, const std::string& alias) {
  // With an alias, the report line names the alias, since the file slot wins over the operation;
  // the field name stays in operation.
  return Error("DBCMD", eg::NoVar, 1003, "Variable does not exist", name, alias);
}

Error notIndexed(const std::string& op, const std::string& file) {
  return Error("DBFCDX", eg::NoOrder, 1201, "Work area not indexed", op, file);
}

Error invalidKey(const std::string& file) {
  // Three different descriptions share sub code 1026; the generic code and the description tell
  // them apart.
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
  // A corrupted memory file reuses 2005, the memory-file open error's code, under the Corruption
  // generic code.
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
  // Sub code 0 with WHAT as the description: the line reads "Error TERM/0" and two blanks, then
  // WHAT.
  return Error("TERM", eg::Unsupported, 0, what);
}

Error routineOpenError(const std::string& op, const std::string& file) {
  return Error("BASE", eg::Open, 1001, "Open error", op, file);
}

Error outOfMemory(const std::string& routine, int os) {
  // The routine stands in the operation slot, and the system code, when non-zero, goes into the
  // DOS suffix.
  return Error("BASE", eg::Mem, 0, "Out of memory", routine, {}, os);
}

Error dataFault(const std::string& desc, const std::string& op, const std::string& file) {
  // Sub code 0 with the caller's own description; the file, when given, is shown instead of OP.
  return Error("BASE", eg::Corruption, 0, desc, op, file);
}

}  // namespace xb
