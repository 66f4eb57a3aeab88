// Run-time errors as the engine reports them: subsystem, generic code, sub-code,
// description, operation and file name, plus the standard report text.
#pragma once
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace xb {

// Generic codes (EG_*) of the engine's error system.
namespace eg {
constexpr int Arg = 1, Bound = 2, StrOverflow = 3, NumOverflow = 4, ZeroDiv = 5, NumErr = 6,
              Syntax = 7, Complexity = 8, Mem = 11, NoFunc = 12, NoMethod = 13, NoVar = 14,
              NoAlias = 15, NoVarMethod = 16, BadAlias = 17, DupAlias = 18, Create = 20,
              Open = 21, Close = 22, Read = 23, Write = 24, Print = 25, Unsupported = 30,
              Limit = 31, Corruption = 32, DataType = 33, DataWidth = 34, NoTable = 35,
              NoOrder = 36, Shared = 37, Unlocked = 38, Readonly = 39, AppendLock = 40, Lock = 41;
}

// One line of the "Called from" list: routine name and line number (0 for runtime routines).
struct CallFrame {
  std::string routine;
  int line = 0;
};
using CallStack = std::vector<CallFrame>;

class Error : public std::runtime_error {
 public:
  std::string subsystem;    // "BASE", "DBFCDX", "DBCMD", "TERM", ...
  int genCode = 0;          // eg:: code
  int subCode = 0;          // the number shown after the subsystem: 1003, 1022, ...
  std::string description;  // "Variable does not exist", "Lock required", ...
  std::string operation;    // field, variable, operator or function name
  std::string fileName;     // file involved, when any
  int osCode = 0;           // "DOS Error n" when not 0
  CallStack stack;          // the active routines when it was raised, innermost first

  Error(std::string subsys, int gen, int sub, std::string desc, std::string op = {},
        std::string file = {}, int os = 0);

  // First line of the standard report, without the leading newline:
  // "Error DBFCDX/1001  Open error: name.dbf (DOS Error 2)"
  std::string reportLine() const;
};

// The whole report the default handler writes to the error stream: a newline, the report
// line, then "Called from NAME(line)  " on a line of its own per frame, innermost first.
// NEWLINE is the platform newline (rt().set.eol).
std::string formatErrorReport(const Error& e, const CallStack& stack, const std::string& newline);

// The routine chain is kept above the core (platform/callstack); it hands the core a way to
// read it so that every error remembers where it was raised.
namespace detail {
using CallStackHook = CallStack (*)();
void setCallStackHook(CallStackHook hook);
}  // namespace detail

// What a "DOS Error N" of a report means, for the operator: "file not found", "permission
// denied", "in use by another program"... ("error N" for a code without a text).
std::string dosErrorMeaning(int dos);
// TEXT (a report line or a whole report) with its "(DOS Error N)" explained for the operator:
// "(DOS Error 2: file not found)". TEXT as it is when DOS is 0 or TEXT does not show it.
std::string explainDosError(std::string text, int dos);

// Guards (scopes that unlock, close or put back) never throw from their destructor: a
// failure there is kept here and raised after the scope is gone, by rethrowDeferred at the
// next safe point (checkStop) or at the program's end, so it ends through the standard
// report. The first failure kept wins.
void deferFailure(std::exception_ptr failure) noexcept;
void rethrowDeferred();
// Drops a kept failure (an earlier error is being reported already; tests).
void forgetDeferred() noexcept;
// For a guard's destructor: runs FN; a failure is kept with deferFailure, never thrown.
template <class Fn>
void deferFailures(Fn&& fn) noexcept {
  try {
    fn();
  } catch (...) {
    deferFailure(std::current_exception());
  }
}

// Helpers for the common cases.
Error noVariable(const std::string& name);  // BASE/1003 Variable does not exist: NAME
Error argError(int sub, const std::string& op);  // BASE/<sub> Argument error: op
Error undefinedFunction(const std::string& name);  // BASE/1001 Undefined function: NAME
Error arrayDimensionError();  // BASE/1131 Bound error: array dimension (ARRAY(-1))
Error syntaxError(const std::string& text);        // BASE/1449 Syntax error: TEXT
Error noAlias(const std::string& alias);           // BASE/1002 Alias does not exist: ALIAS
Error noTable(const std::string& op);              // DBCMD/2001 Workarea not in use: OP
// DBFCDX/<sub> Open error: FILE (DOS Error DOS); 1001 tables, 1002 memo files, 1003 bags.
Error openError(int sub, const std::string& file, int dos);
// DBFCDX/1001 Open error: FILE (DOS Error 32), a table another program holds in a
// conflicting mode.
Error heldElsewhere(const std::string& file);
Error lockRequired(const std::string& file);       // DBFCDX/1022 Lock required
Error exclusiveRequired(const std::string& file);  // DBFCDX/1023 Exclusive required
Error readOnly(const std::string& file);           // DBFCDX/1025 Read-only
Error aliasInUse(const std::string& alias);        // DBCMD/1011 Alias already in use: ALIAS
Error tableCreateError(const std::string& file, int dos);  // DBFCDX/1004 Create error: FILE
// The file commands' own (COPY FILE): BASE/2012 Open error or Create error, BASE/2016
// Write error, naming FILE with its DOS error.
Error fileOpenError(const std::string& file, int dos);
Error fileCreateError(const std::string& file, int dos);
Error fileWriteError(const std::string& file, int dos);

// DBFCDX/1010 Read error and DBFCDX/1011 Write error: FILE (DOS Error OS); OP, when given,
// names what was being read or written (a page, a memo field).
Error readError(const std::string& file, int os, const std::string& op = {});
Error writeError(const std::string& file, int os, const std::string& op = {});
// DBFCDX/1012 Corruption detected: FILE; OP names the tag or field that showed it.
Error corruption(const std::string& file, const std::string& op = {});
// BASE/<sub> Bound error: OP; 1132 reading an element, 1133 assigning one.
Error boundError(int sub, const std::string& op);
// BASE/1234 String overflow: FN, a result longer than a text may be.
Error stringOverflow(const std::string& fn);
// BASE/2010 Invalid file name: NAME.
Error invalidFileName(const std::string& name);
// DBCMD/1001 Argument error: OP (DBCREATE), naming the table FILE.
Error tableArgError(const std::string& op, const std::string& file);
// DBFCDX/1020 Data type error and DBFCDX/1021 Data width error: FIELD.
Error dataTypeError(const std::string& field);
Error dataWidthError(const std::string& field);
// BASE/1003 Data type error: NAME, a variable that holds a value of another type.
Error variableTypeError(const std::string& name);
// DBFCDX/1024 Append lock failed: FILE (OP is the command).
Error appendLockFailed(const std::string& op, const std::string& file);
// DBCMD/1003 Variable does not exist: NAME, a field that table ALIAS lacks.
Error noField(const std::string& name, const std::string& alias);
// DBFCDX/1201 Work area not indexed: FILE (OP is the command).
Error notIndexed(const std::string& op, const std::string& file);
// DBFCDX/1026, about a bag FILE: Invalid key (a key that does not fit the tag); and for a
// new tag TAG: Data width error (key length) and Limit exceeded (name or expression size).
Error invalidKey(const std::string& file);
Error keyWidthError(const std::string& tag, const std::string& file);
Error keyLimitExceeded(const std::string& tag, const std::string& file);
// DBFCDX/1025 Write not allowed: FILE, a bag opened for reading only.
Error writeNotAllowed(const std::string& file);
// DBFCDX/1038 Lock error: FILE (DOS Error OS); FILE may be empty.
Error lockError(const std::string& file, int os = 0);
// The memory files (SAVE/RESTORE): BASE/2005 Open error (op RESTORE), BASE/2006 Create
// error (op SAVE), and BASE/2005 Corrupted memory file (OP tells where).
Error memFileOpenError(const std::string& file, int os);
Error memFileCreateError(const std::string& file, int os);
Error memFileCorruption(const std::string& file, const std::string& op);
// The output files (SET PRINTER, SET ALTERNATE): BASE/2013 Create error and BASE/2014
// Write error naming FILE (OP the command, when given); BASE/2015 Print error: JOB, a spool
// file the system printer did not take.
Error outputCreateError(const std::string& file, int os, const std::string& op = {});
Error outputWriteError(const std::string& file, int os, const std::string& op = {});
Error printError(const std::string& job);
// TERM/0: a key is awaited that cannot come (no keyboard, or a test that types no more).
// WHAT says which.
Error noKeyToCome(const std::string& what);
// BASE/1001 Open error: FILE, a table that routine OP needs and could not open.
Error routineOpenError(const std::string& op, const std::string& file);
// BASE/0 Out of memory: ROUTINE, the routine that was running when memory (or a thread)
// could not be had; OS the error number (ENOMEM, EAGAIN).
Error outOfMemory(const std::string& routine, int os);
// BASE/0 with the corruption code: a fault the application finds in its own data (a table
// that must hold a record and holds none). DESC names it, OP the routine.
Error dataFault(const std::string& desc, const std::string& op, const std::string& file);

}  // namespace xb
