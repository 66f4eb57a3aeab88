// Expression strings: compiled once into a tree, evaluated many times.
// Used for index keys, FOR conditions, filters, relations, VALID texts and pick-list columns.
#pragma once
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/core/value.h"

namespace xb {

// How expressions reach the fields of work areas. The table layer implements it and
// installs it with setAreaAccess(); until then every bare name is a memory variable.
class AreaAccess {
 public:
  virtual ~AreaAccess() = default;
  virtual int currentArea() = 0;                            // 0 when none selected
  virtual int areaOf(std::string_view alias) = 0;           // 0 when unknown (alias is upper-cased by caller)
  // Field position (0-based) of NAME in the table open in AREA, -1 when none / no table.
  virtual int fieldIndex(int area, std::string_view name) = 0;
  // Whether field FIELD of AREA is a memo (its text lives in the memo file, of any length).
  virtual bool fieldIsMemo(int area, int field) = 0;
  // Value of field FIELD of the current record of AREA (phantom record: empty value).
  virtual void fieldValue(int area, int field, Value& out) = 0;
  // A number that changes whenever AREA is reopened on another table: cached bindings check it.
  virtual uint64_t areaGeneration(int area) = 0;
  // Runs FN with AREA selected as the current one (for alias->(expression)).
  virtual void withArea(int area, void (*fn)(void*), void* ctx) = 0;
};
void setAreaAccess(AreaAccess* access);
AreaAccess* areaAccess();

// A compiled expression. Cheap to copy (shares the tree).
class Expr {
 public:
  Expr() = default;
  // Compiles TEXT. Syntax errors throw xb::Error (BASE/... as the engine reports them).
  // Names are resolved when evaluated (field of the current area first, then variable),
  // with the binding cached per area generation, so a key expression costs no lookup per call.
  static Expr compile(std::string_view text);
  // Compiles TEXT with bare names bound to the fields of AREA (index keys, filters,
  // relations of that area); names that are not fields there fall back to variables.
  static Expr compileFor(std::string_view text, int area);
  // Compiles TEXT read from a file (the key and FOR of a bag's tags) bound to AREA. Such a
  // text computes a value from the record and does nothing else: its names are fields of the
  // table open in AREA (bare or FIELD->), its calls are storedFunctions() only, and it has no
  // assignment, alias, memory variable or macro. Anything else throws xb::Error here, at
  // compile, so nothing of the text ever runs (undefined function, variable does not exist or
  // syntax error, naming what was refused). Nor does it read a memo field (data type error)
  // or build an array or a code block. Evaluated, its texts are held to kStoredText.
  static Expr compileStored(std::string_view text, int area);
  // The longest text a stored text's evaluation builds, in part or whole: a record holds
  // at most 64 KB (its length is a 16-bit header field) and a key at most 240 bytes, so no
  // key of the suite comes near it; a hostile key stops here, not at gigabytes.
  static constexpr long long kStoredText = 64 * 1024;

  Value eval() const;
  void eval(Value& out) const;          // reuse OUT's storage (hot paths)
  bool evalLogical() const;             // eval and require a logical (error otherwise)

  const std::string& text() const;      // the source text, as given
  bool valid() const { return node_ != nullptr; }

  struct Node;
 private:
  std::shared_ptr<const Node> node_;
  std::shared_ptr<const std::string> text_;
};

// The built-ins a text read from a file may call: the text, number and date functions the
// suite's keys use, none of which touches files, tables, settings or the screen (IIF, which
// is evaluated in place, is always allowed). Upper case.
const std::vector<std::string_view>& storedFunctions();
bool isStoredFunction(std::string_view name);  // NAME in any case

// The names of the functions an expression text calls, upper-cased, in the order written
// (IIF, evaluated in place, is not a call). Syntax errors throw as compile() does.
std::vector<std::string> calledFunctions(std::string_view text);

// Evaluate a text once (the engine's &macro).
Value evalText(std::string_view text);

// A code block written as text ("{|| cond }", as VALID texts are built at run time):
// the compiled body, which evaluating the block evaluates. Blocks with parameters are a
// syntax error. A text without the block braces is compiled as it is.
Expr compileBlockText(std::string_view text);

}  // namespace xb
