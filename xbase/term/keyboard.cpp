#include "xbase/term/keyboard.h"

#include <algorithm>
#include <chrono>

#include "xbase/core/error.h"
#include "xbase/core/stop.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/functions.h"
#include "xbase/platform/callstack.h"
#include "xbase/term/backend.h"
#include "xbase/term/console.h"
#include "xbase/term/keys.h"

namespace xb::term {

int Keyboard::maskOf(std::optional<int> mask) const {
  return mask ? *mask : rt().set.eventmask;
}

HotKey HotKey::routine(std::string_view name) {
  HotKey h;
  h.name_ = upper(alltrimView(name));
  return h;
}

void HotKey::operator()(const std::string& proc, int line, const std::string& var) const {
  if (block_) {
    block_(proc, line, var);
    return;
  }
  if (name_.empty()) return;
  Value args[] = {Value::text(proc), Value::integer(line), Value::text(var)};
  const Builtin* fn = functions().find(name_);
  if (!fn) throw undefinedFunction(name_);
  (*fn)(args);
}

void HotKey::runBare() const {
  if (block_) {
    block_({}, 0, {});
    return;
  }
  if (name_.empty()) return;
  const Builtin* fn = functions().find(name_);
  if (!fn) throw undefinedFunction(name_);
  (*fn)({});
}

std::optional<int> Keyboard::take(int timeoutMs) {
  // Every wait for a key is a safe point: nothing is half written while a program waits.
  checkStop();
  for (std::deque<int>* q : {&buf_, &delivered_}) {
    if (q->empty()) continue;
    int k = q->front();
    q->pop_front();
    return k;
  }
  if (!backend_) return std::nullopt;
  auto ev = backend_->readEvent(timeoutMs);
  if (ev && key::eventClass(*ev) != key::MaskKeyboard) {
    mrow_ = backend_->mouseRow();
    mcol_ = backend_->mouseCol();
  }
  return ev;
}

int Keyboard::inkey(std::optional<int> mask) {
  auto ev = take(0);
  if (!ev) return 0;
  if (!(key::eventClass(*ev) & maskOf(mask))) {
    last_ = 0;  // a refused event is dropped and still counts as read
    return 0;
  }
  last_ = *ev;
  return *ev;
}

int Keyboard::inkey(double seconds, std::optional<int> mask) {
  const int m = maskOf(mask);
  using Clock = std::chrono::steady_clock;
  // Waits shorter than a hundredth of a second wait without limit, as in the engine.
  const bool forever = seconds * 100 < 1;
  const auto deadline =
      Clock::now() + std::chrono::microseconds(static_cast<long long>(forever ? 0 : seconds * 1e6));
  for (;;) {
    int waitMs = -1;
    if (!forever) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      waitMs = static_cast<int>(std::max<long long>(left, 0));
    }
    // The backend does the waiting: nothing back means the time ran out.
    auto ev = take(waitMs);
    if (!ev) return 0;
    if (key::eventClass(*ev) & m) {
      last_ = *ev;
      return *ev;
    }
    last_ = 0;
    if (!forever && Clock::now() >= deadline && buf_.empty()) return 0;
  }
}

int Keyboard::nextKey(std::optional<int> mask) {
  // A key the terminal delivers is looked at where it is kept apart from the stuffed ones,
  // so that a KEYBOARD before it is read does not drop it.
  if (buf_.empty() && delivered_.empty()) {
    if (auto ev = take(0)) delivered_.push_back(*ev);
  }
  std::deque<int>& q = buf_.empty() ? delivered_ : buf_;
  if (q.empty()) return 0;
  int k = q.front();
  if (key::eventClass(k) & maskOf(mask)) return k;
  q.pop_front();  // a refused event at the front is dropped
  return 0;
}

void Keyboard::keyboard(std::string_view s) {
  clearTypeahead();
  // A semicolon in the stuffed text stands for Enter.
  for (unsigned char c : s) buf_.push_back(c == ';' ? key::Enter : c);
}

void Keyboard::stuff(std::span<const int> codes) {
  clearTypeahead();
  buf_.insert(buf_.end(), codes.begin(), codes.end());
}

void Keyboard::stuffText(std::string_view cp850) {
  clearTypeahead();
  for (unsigned char c : cp850) buf_.push_back(c);
}

void Keyboard::keyPut(int code) { buf_.push_back(code); }

void Keyboard::clearTypeahead() { buf_.clear(); }

HotKey Keyboard::setKey(int code, HotKey fn) {
  HotKey prev = getKey(code);
  if (fn)
    hot_[code] = std::move(fn);
  else
    hot_.erase(code);
  return prev;
}

HotKey Keyboard::getKey(int code) const {
  auto it = hot_.find(code);
  return it == hot_.end() ? HotKey{} : it->second;
}

bool Keyboard::runHotKey(int code, const std::string& var) {
  auto it = hot_.find(code);
  if (it == hot_.end()) return false;
  HotKey fn = it->second;  // a copy: the block may rebind its own key
  fn(procName(0), procLine(0), var);
  return true;
}

namespace {

Value bindingValue(const HotKey& h) {
  if (!h) return Value();
  return Value::text(h.routineName());
}

Value setKeyFunction(std::span<Value> a) {
  if (a.empty() || !a[0].isNumber()) return Value();
  const int code = static_cast<int>(a[0].num);
  Keyboard& keys = console().keys();
  if (a.size() < 2) return bindingValue(keys.getKey(code));
  if (a[1].isNil()) return bindingValue(keys.setKey(code, {}));
  if (!a[1].isText()) throw argError(1099, "SETKEY");
  HotKey h = HotKey::routine(a[1].str);
  if (h.routineName().empty() || !functions().find(h.routineName()))
    throw undefinedFunction(h.routineName());
  return bindingValue(keys.setKey(code, std::move(h)));
}

}  // namespace

void registerKeyFunctions() { registerFunction("SETKEY", setKeyFunction); }

}  // namespace xb::term
