// Key sequences of real terminals that ncurses may hand over raw (tmux, xterm modifiers).
#include <gtest/gtest.h>

#include "xbase/term/escape.h"
#include "xbase/term/keys.h"

using namespace xb;

namespace {

// Sequences are written without their leading Esc byte. An empty string is a lone Esc, and a
// single letter or digit is Alt with it, in either case. In "[1;5A" the number after the semicolon
// is the modifier: 5 gives Ctrl and 3 gives Alt. 2 leaves arrows plain but makes function keys
// shifted.
TEST(EscapeSequences, DecodeToTheEngineCodes) {
  struct Case { const char* seq; int code; };
  const Case cases[] = {
      {"", key::Esc},
      {"c", key::AltC}, {"C", key::AltC}, {"x", key::AltX}, {"1", key::Alt1}, {"0", key::Alt0},
      {"[A", key::Up}, {"OB", key::Down}, {"[1;5A", key::CtrlUp}, {"[1;5D", key::CtrlLeft},
      {"[1;5C", key::CtrlRight}, {"[1;3B", key::AltDown}, {"[1;2A", key::Up},
      {"[H", key::Home}, {"[1;5H", key::CtrlHome}, {"[1;5F", key::CtrlEnd}, {"[4~", key::End},
      {"[5;5~", key::CtrlPgUp}, {"[6;5~", key::CtrlPgDn}, {"[6~", key::PgDn},
      {"[2~", key::Ins}, {"[3~", key::Del}, {"[3;5~", key::CtrlDel}, {"[Z", key::ShiftTab},
      {"OP", key::F1}, {"[11~", key::F1}, {"OS", key::F4}, {"[15~", key::F5}, {"[21~", key::F10},
      {"[23~", key::F11}, {"[24~", key::F12}, {"[1;2P", key::ShiftF1}, {"[15;2~", -14},
      {"[1;5P", key::CtrlF1}, {"[24;5~", key::CtrlF12}, {"[1;3Q", -31}, {"[23;2~", key::ShiftF11},
      {"O5m", key::CtrlKpMinus}, {"O5k", key::CtrlKpPlus}, {"Om", '-'}, {"Ok", '+'},
      {"OM", key::Enter}, {"Oq", '1'},
  };
  // ASSERT leaves the test at the first sequence that fails to decode, so *got is only read when a
  // value exists.
  for (const auto& c : cases) {
    auto got = term::decodeEscape(c.seq);
    ASSERT_TRUE(got.has_value()) << c.seq;
    EXPECT_EQ(*got, c.code) << c.seq;
  }
  // Sequences that are no key we know are dropped, not typed as garbage.
  for (const char* junk : {"[<0;10;5M", "[99~", "[", "\x1b", "Oz"})
    EXPECT_FALSE(term::decodeEscape(junk).has_value()) << junk;
}

// Tells the reader whether to wait for more bytes. A bare "[" or "O5", or a sequence whose final
// letter has not arrived, is partial. One Alt letter is already whole.
TEST(EscapeSequences, CompletenessDecidesHowLongToRead) {
  EXPECT_FALSE(term::escapeComplete(""));
  EXPECT_TRUE(term::escapeComplete("c"));
  EXPECT_FALSE(term::escapeComplete("["));
  EXPECT_FALSE(term::escapeComplete("[1;5"));
  EXPECT_TRUE(term::escapeComplete("[1;5A"));
  EXPECT_FALSE(term::escapeComplete("O5"));
  EXPECT_TRUE(term::escapeComplete("O5m"));
}

}  // namespace
