// The keyboard buffer, INKEY/NEXTKEY/LASTKEY, stuffing and hot keys (SETKEY).
//
// Stuffed keys (KEYBOARD, keyPut, stuff) wait in the buffer ahead of anything the backend
// delivers. KEYBOARD empties that buffer first, so a hot-key routine that types into the
// active field replaces pending keys; what the terminal has delivered and the program has
// not read yet (a scanner's code arriving faster than it is read) is not the program's
// buffer and stays. Hot keys never run inside inkey(): only a wait state (READ, DBEDIT, the
// key readers of the screens) runs them, through runHotKey().
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace xb::term {

class Backend;

// A SETKEY binding: a block of C++ code, or a routine of the function table named by its
// name (the suite's programs bind their keys to routines: F1 to LAB8, key 29 to PUT_ARROBA).
// Either receives the routine that waits, its line and the active variable's name; a
// routine by name gets them as its three arguments. The name is looked up when the key is
// pressed, so a key may be bound before the routine's subsystem has registered it.
class HotKey {
 public:
  using Block = std::function<void(const std::string& proc, int line, const std::string& var)>;
  HotKey() = default;
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, HotKey> &&
             std::is_invocable_v<F&, const std::string&, int, const std::string&>)
  HotKey(F block) : block_(std::move(block)) {}  // NOLINT: a lambda reads as a binding
  // The binding to the routine NAME (upper-cased, as the function table matches it).
  static HotKey routine(std::string_view name);

  explicit operator bool() const { return block_ || !name_.empty(); }
  // The routine's name for a binding by name; "" for a block (and for no binding).
  const std::string& routineName() const { return name_; }
  // Runs the binding with the wait state's arguments. A routine name that the function
  // table does not know raises BASE/1001.
  void operator()(const std::string& proc, int line, const std::string& var) const;
  // Runs it with no arguments at all (MEMOEDIT calls its hot keys so).
  void runBare() const;

 private:
  std::string name_;
  Block block_;
};
using HotKeys = std::map<int, HotKey>;

class Keyboard {
 public:
  void attach(Backend* b) { backend_ = b; }

  // INKEY(): does not wait. An event the mask does not admit is dropped: returns 0 and
  // LASTKEY becomes 0. Nothing pending: 0, LASTKEY unchanged.
  int inkey(std::optional<int> mask = {});
  // INKEY(seconds[, mask]): 0 (or less than 0.01) waits without limit, else up to SECONDS.
  // Events the mask does not admit are dropped (LASTKEY becomes 0) and the wait goes on.
  // A timeout with nothing read returns 0 and leaves LASTKEY unchanged.
  int inkey(double seconds, std::optional<int> mask = {});
  // NEXTKEY(): the first pending event without taking it; 0 when none. A first event that
  // the mask does not admit is dropped and 0 returned.
  int nextKey(std::optional<int> mask = {});
  int lastKey() const { return last_; }
  void setLastKey(int k) { last_ = k; }

  // KEYBOARD s: empties the buffer, then puts each byte of S (CP850) as a key; ";" is put
  // as Enter (13).
  void keyboard(std::string_view s);
  // The stuffer of the hot-key routines: empties the buffer, then puts the codes one by
  // one, as they are (no ";" for Enter).
  void stuff(std::span<const int> codes);
  // The same with the bytes of a CP850 text, each taken as 0..255: an "×" (0xD7) in a
  // name is that letter, never F12 (-41) as a signed byte would make it.
  void stuffText(std::string_view cp850);
  // HB_KEYPUT(n): appends one event.
  void keyPut(int code);
  // CLEAR TYPEAHEAD / __KEYBOARD(): empties the buffer; keys the terminal delivered and the
  // program has not read stay.
  void clearTypeahead();
  // Keys in the buffer, and those NEXTKEY() already took from the terminal.
  size_t pending() const { return buf_.size() + delivered_.size(); }

  // SETKEY(code, fn): binds (or unbinds with an empty fn); returns the previous binding.
  HotKey setKey(int code, HotKey fn);
  // SETKEY(code): the binding, empty when none.
  HotKey getKey(int code) const;
  HotKeys saveSetKeys() const { return hot_; }
  void restSetKeys(HotKeys keys) { hot_ = std::move(keys); }
  // Wait-state hook: when CODE is bound, runs it with the innermost routine of the call
  // stack, its line and VAR, and returns true.
  bool runHotKey(int code, const std::string& var = {});

  // Where the last mouse event happened (MROW/MCOL).
  int mouseRow() const { return mrow_; }
  int mouseCol() const { return mcol_; }

 private:
  std::optional<int> take(int timeoutMs);  // buffer, keys looked at, then the backend
  int maskOf(std::optional<int> mask) const;

  Backend* backend_ = nullptr;
  std::deque<int> buf_;        // the program's own type-ahead (stuffed keys)
  std::deque<int> delivered_;  // read from the backend by NEXTKEY() and not taken yet
  int last_ = 0;
  int mrow_ = 0, mcol_ = 0;
  HotKeys hot_;
};

// Registers SETKEY() for expression strings (the dot prompt binds and reads keys with it):
//   SETKEY(n)          the binding of key N: the routine's name, "" for a block of the
//                      program's own code, NIL when the key is free;
//   SETKEY(n, "NAME")  binds N to the routine NAME (it must exist), SETKEY(n, NIL) frees it;
//                      either returns the binding the key had before, as SETKEY(n) does.
void registerKeyFunctions();

}  // namespace xb::term
