// The keyboard buffer, INKEY/NEXTKEY/LASTKEY, stuffing and hot keys (SETKEY).
//
// Stuffed keys (KEYBOARD, keyPut) wait in the buffer ahead of anything the backend
// delivers. KEYBOARD empties the buffer first, so a hot-key routine that types into the
// active field replaces pending keys. Hot keys never run inside inkey(): only a wait state
// (READ, DBEDIT, the key readers of the screens) runs them, through runHotKey().
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace xb::term {

class Backend;

// A SETKEY block: receives the routine that waits, its line and the active variable name.
using HotKey = std::function<void(const std::string& proc, int line, const std::string& var)>;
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
  // HB_KEYPUT(n): appends one event.
  void keyPut(int code);
  // CLEAR TYPEAHEAD / __KEYBOARD(): empties the buffer.
  void clearTypeahead();
  size_t pending() const { return buf_.size(); }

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
  std::optional<int> take(int timeoutMs);  // buffer first, then the backend
  int maskOf(std::optional<int> mask) const;

  Backend* backend_ = nullptr;
  std::deque<int> buf_;
  int last_ = 0;
  int mrow_ = 0, mcol_ = 0;
  HotKeys hot_;
};

}  // namespace xb::term
