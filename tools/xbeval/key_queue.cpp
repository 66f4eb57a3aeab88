/*
 * Holds the scripted keys a session types at screens that wait, and prints screens as text.
 * pressItems turns PRESS's comma-separated items into queue items: named keys, SNAP markers, and
 * evaluated codes or text bytes. The caller adds these to the one queue that keyQueue() returns.
 * When a screen waits, next() first prints each SNAP at the head through screenDump, then hands
 * out one key code.
 */
#include "tools/xbeval/key_queue.h"

#include <cmath>
#include <iostream>
#include <map>

#include "tools/xbeval/evaluator.h"
#include "tools/xbeval/parse.h"
#include "xbase/core/error.h"
#include "xbase/core/text.h"
#include "xbase/term/backend.h"
#include "xbase/term/colour.h"
#include "xbase/term/keys.h"

namespace xbeval {
namespace {

// The key names of PRESS: the engine's inkey names without their K_.
const std::map<std::string, int>& keyNames() {
  namespace k = xb::key;
  static const std::map<std::string, int> names = [] {
    std::map<std::string, int> n = {
        {"ENTER", k::Enter}, {"RETURN", k::Enter}, {"ESC", k::Esc}, {"TAB", k::Tab},
        {"SH_TAB", k::ShiftTab}, {"BS", k::BS}, {"SPACE", k::Space}, {"UP", k::Up},
        {"DOWN", k::Down}, {"LEFT", k::Left}, {"RIGHT", k::Right}, {"HOME", k::Home},
        {"END", k::End}, {"PGUP", k::PgUp}, {"PGDN", k::PgDn}, {"INS", k::Ins},
        {"DEL", k::Del}, {"CTRL_LEFT", k::CtrlLeft}, {"CTRL_RIGHT", k::CtrlRight},
        {"CTRL_HOME", k::CtrlHome}, {"CTRL_END", k::CtrlEnd}, {"CTRL_PGUP", k::CtrlPgUp},
        {"CTRL_PGDN", k::CtrlPgDn}, {"CTRL_UP", k::CtrlUp}, {"CTRL_DOWN", k::CtrlDown},
        {"CTRL_W", k::CtrlW}, {"CTRL_Y", k::CtrlY}, {"CTRL_U", k::CtrlU}, {"CTRL_T", k::CtrlT},
        {"CTRL_N", k::CtrlN}, {"CTRL_Q", k::CtrlQ}, {"CTRL_ENTER", k::CtrlEnter},
        {"F11", k::F11}, {"F12", k::F12}, {"SH_F11", k::ShiftF11}, {"SH_F12", k::ShiftF12},
        {"CTRL_F11", k::CtrlF11}, {"CTRL_F12", k::CtrlF12}, {"ALT_F11", k::AltF11},
        {"ALT_F12", k::AltF12}, {"KP_CTRL_MINUS", k::CtrlKpMinus},
        {"KP_CTRL_PLUS", k::CtrlKpPlus}, {"MOUSEMOVE", k::MouseMove},
        {"LBUTTONDOWN", k::LButtonDown}, {"LBUTTONUP", k::LButtonUp},
        {"RBUTTONDOWN", k::RButtonDown}, {"RBUTTONUP", k::RButtonUp},
        {"MWFORWARD", k::WheelForward}, {"MWBACKWARD", k::WheelBackward}};
    n["F1"] = k::F1;
    // F2 to F10 take 1 - f, so F2 gets -1 and F10 gets -9, while F1 keeps its constant.
    for (int f = 2; f <= 10; ++f) n["F" + std::to_string(f)] = 1 - f;
    for (int f = 1; f <= 10; ++f) {
      // Each shifted, control and alt series counts down by one from its F1 constant: SH_F3 is
      // ShiftF1 - 2.
      n["SH_F" + std::to_string(f)] = k::ShiftF1 - (f - 1);
      n["CTRL_F" + std::to_string(f)] = k::CtrlF1 - (f - 1);
      n["ALT_F" + std::to_string(f)] = k::AltF1 - (f - 1);
    }
    for (char c = 'A'; c <= 'Z'; ++c) n[std::string("ALT_") + c] = k::altLetter(c);
    return n;
  }();
  return names;
}

std::optional<int> keyNamed(std::string_view word) {
  std::string w = xb::upper(xb::alltrimView(word));
  // The prefix test lets K_ESC and ESC find the same entry; the word is trimmed and upper-cased
  // first, so case is ignored.
  if (w.rfind("K_", 0) == 0) w.erase(0, 2);
  auto it = keyNames().find(w);
  if (it == keyNames().end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::optional<int> KeyQueue::next(const xb::term::Screen& screen) {
  // Every SNAP at the head prints before the key behind it, so the snapshot shows the screen as it
  // waits; a queue of only SNAPs prints them all and gives no key.
  while (!items_.empty() && items_.front().snap) {
    const std::string dump = screenDump(screen, items_.front().colours, shown);
    items_.pop_front();
    if (print) print(dump);
    else std::cout << dump << '\n' << std::flush;
  }
  if (items_.empty()) return std::nullopt;
  const int k = items_.front().code;
  items_.pop_front();
  return k;
}

KeyQueue& keyQueue() {
  static KeyQueue queue;
  return queue;
}

std::vector<KeyQueue::Item> pressItems(std::string_view rest) {
  std::vector<std::string> parts = splitTopLevel(rest, ',');
  if (parts.empty()) throw xb::syntaxError("PRESS");
  std::vector<KeyQueue::Item> items;
  for (const std::string& part : parts) {
    std::string_view p = xb::alltrimView(part);
    // A bare SNAP prints without colours; SNAP followed by COLOR or COLOUR prints with them, and
    // any other word after SNAP is a syntax error.
    if (keywordIs(p, "SNAP")) {
      items.push_back({0, true, false});
    } else if (std::string_view colour = dropKeyword(p, "SNAP"); colour.size() != p.size()) {
      if (!keywordIs(colour, "COLOR") && !keywordIs(colour, "COLOUR")) throw xb::syntaxError("PRESS");
      items.push_back({0, true, true});
    } else if (std::optional<int> code = keyNamed(p)) {
      items.push_back({*code});
    } else {
      xb::Value v = evalArg(p, "PRESS");
      // A number is truncated to an int; text gives one item per byte, "ab" giving 97 and 98, and
      // empty text gives none.
      if (v.isNumber() && std::fabs(v.num) < 1e6)
        items.push_back({static_cast<int>(v.num)});
      else if (v.isText())
        for (unsigned char c : v.str) items.push_back({c});
      else
        throw xb::argError(1099, "PRESS");
    }
  }
  return items;
}

std::string screenDump(const xb::term::Screen& s, bool colours, Shown how) {
  std::string out;
  for (int r = 0; r < s.rows(); ++r) {
    if (r > 0) out += '\n';
    const std::string row = s.rowText(r);
    const std::string_view text = xb::rtrimView(row);
    if (how != Shown::Utf8) {
      out += shownText(text, how);
    } else {
      for (int c = 0; c < static_cast<int>(text.size()); ++c) {
        const xb::term::Cell& cell = s.at(r, c);
        if (cell.ch < 0x80) out += shownText(std::string_view(text).substr(c, 1), how);
        else xb::term::appendUtf8(out, xb::term::cellGlyph(cell));
      }
    }
    if (!colours) continue;
    out += '\t';
    for (int c = 0; c < s.cols(); ++c) {
      // Only columns where the attribute changes are written: columns 0-3 in one colour and 4 in
      // another give "0:... 4:...". Runs cover every column, not just the trimmed text.
      if (c > 0 && s.at(r, c).attr == s.at(r, c - 1).attr) continue;
      if (c > 0) out += ' ';
      out += std::to_string(c) + ":" + xb::term::colorNToString(s.at(r, c).attr);
    }
  }
  return out;
}

}  // namespace xbeval
