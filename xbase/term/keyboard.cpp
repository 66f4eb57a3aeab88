#include "xbase/term/keyboard.h"

#include <algorithm>
#include <chrono>

#include "xbase/core/runtime.h"
#include "xbase/platform/callstack.h"
#include "xbase/term/backend.h"
#include "xbase/term/keys.h"

namespace xb::term {

int Keyboard::maskOf(std::optional<int> mask) const {
  return mask ? *mask : rt().set.eventmask;
}

std::optional<int> Keyboard::take(int timeoutMs) {
  if (!buf_.empty()) {
    int k = buf_.front();
    buf_.pop_front();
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
  if (buf_.empty()) {
    if (auto ev = take(0)) buf_.push_back(*ev);
  }
  if (buf_.empty()) return 0;
  int k = buf_.front();
  if (key::eventClass(k) & maskOf(mask)) return k;
  buf_.pop_front();  // a refused event at the front is dropped
  return 0;
}

void Keyboard::keyboard(std::string_view s) {
  clearTypeahead();
  // A semicolon in the stuffed text stands for Enter.
  for (unsigned char c : s) buf_.push_back(c == ';' ? key::Enter : c);
}

void Keyboard::keyPut(int code) { buf_.push_back(code); }

void Keyboard::clearTypeahead() {
  buf_.clear();
  if (backend_) backend_->discardInput();
}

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

}  // namespace xb::term
