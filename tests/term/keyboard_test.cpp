// Keyboard buffer, INKEY timeouts and masks, stuffing, hot keys and the key codes.
#include <chrono>
#include <cstdio>

#include <deque>

#include "fixture.h"
#include "tsv.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/functions.h"
#include "xbase/platform/callstack.h"

using namespace xb;
using xbtest::ConsoleTest;

namespace {

class KeyboardTest : public ConsoleTest {
 protected:
  // INKEY() until it returns 0, as keyboard.tsv lists them.
  std::string drain() {
    std::string out;
    while (int k = con().inkey()) out += (out.empty() ? "" : " ") + std::to_string(k);
    return "keys=[" + out + "] lastkey=" + std::to_string(con().lastKey());
  }
  std::string expect(const char* statement) {
    static const auto rows = xbtest::readTsv("keyboard.tsv");
    return xbtest::findRow(rows, "statements", statement).at("result");
  }
};

TEST_F(KeyboardTest, StuffingEmptiesTheBufferAndKeyPutAppends) {
  con().keyboard("ab");
  con().keyboard("c");
  EXPECT_EQ(drain(), expect("KEYBOARD 'ab'; KEYBOARD 'c'; then INKEY() until 0"));
  con().keyboard("ab");
  con().keyPut(67);
  EXPECT_EQ(drain(), expect("KEYBOARD 'ab'; HB_KEYPUT(67)"));
  con().keyPut(key::F2);
  con().keyPut(key::Enter);
  EXPECT_EQ(drain(), expect("HB_KEYPUT({K_F2,K_ENTER}); INKEY() sequence"));
  con().keyboard("xy");
  con().clearTypeahead();
  EXPECT_EQ(drain(), expect("KEYBOARD 'xy'; CLEAR TYPEAHEAD"));
  con().keyboard("abc\r");
  EXPECT_EQ(drain(), expect("KEYBOARD 'abc'+CHR(13): keys"));
  con().keyboard("\xA4");
  EXPECT_EQ(drain(), expect("KEYBOARD CHR(164)"));
}

TEST_F(KeyboardTest, SemicolonIsStuffedAsEnter) {
  con().keyboard("A;B");
  EXPECT_EQ(drain(), "keys=[65 13 66] lastkey=66");
}

TEST_F(KeyboardTest, RefusedEventsAreDroppedEvenByNextKey) {
  con().keyPut(key::RButtonDown);
  con().keyPut(key::Esc);
  EXPECT_EQ(con().nextKey(), 0);     // the mouse event goes
  EXPECT_EQ(con().nextKey(), key::Esc);
  EXPECT_EQ(con().inkey(), key::Esc);
  con().keyPut(key::WheelForward);
  con().keyPut(65);
  EXPECT_EQ(con().inkey(0.5), 65);   // skipped the wheel
  con().keyPut(key::WheelForward);
  EXPECT_EQ(con().inkey(0.5), 0);    // only a refused event, then the time ran out
  EXPECT_EQ(con().lastKey(), 0);
}

TEST_F(KeyboardTest, ChrZeroIsAKeyOfItsOwn) {
  con().keyPut(65);
  con().inkey();
  con().keyboard(std::string(1, '\0'));
  EXPECT_EQ(con().nextKey(), 0);
  EXPECT_EQ(con().keys().pending(), 1u);
  EXPECT_EQ(con().inkey(), 0);
  EXPECT_EQ(con().lastKey(), 0);
  EXPECT_EQ(con().keys().pending(), 0u);
}

TEST_F(KeyboardTest, MaskDropsOrSkipsEvents) {
  // Two events put, then two reads, each followed by LASTKEY(); NEXTKEY() at the end.
  // Not waiting, a refused event is dropped and LASTKEY becomes 0; waiting, it is skipped
  // and the timeout that follows keeps LASTKEY.
  struct Case {
    const char* statement;
    int eventmask;                  // SET EVENTMASK
    int first, second;              // events put
    std::optional<double> seconds;  // INKEY(seconds) or INKEY()
    std::optional<int> mask;        // INKEY's mask argument
  };
  const Case cases[] = {
      {"default mask: HB_KEYPUT({1001,65}); then INKEY(),LASTKEY(),INKEY(),LASTKEY()",
       key::MaskKeyboard, key::MouseMove, 65, {}, {}},
      {"HB_KEYPUT({1001,65}); then INKEY(0.3),LASTKEY(),INKEY(0.3),LASTKEY()",
       key::MaskKeyboard, key::MouseMove, 65, 0.3, {}},
      {"HB_KEYPUT({1001,65}); then INKEY(0.3,INKEY_ALL),LASTKEY() twice",
       key::MaskKeyboard, key::MouseMove, 65, 0.3, key::MaskAll},
      {"SET(_SET_EVENTMASK,INKEY_ALL); HB_KEYPUT({1014,66}); INKEY(),LASTKEY() twice",
       key::MaskAll, key::WheelForward, 66, {}, {}},
      {"same mask; HB_KEYPUT({1014,66}); INKEY(0.3,INKEY_KEYBOARD),LASTKEY() twice",
       key::MaskAll, key::WheelForward, 66, 0.3, key::MaskKeyboard},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    rt().set.eventmask = c.eventmask;
    con().keyPut(c.first);
    con().keyPut(c.second);
    auto read = [&] { return c.seconds ? con().inkey(*c.seconds, c.mask) : con().inkey(c.mask); };
    int a = read(), la = con().lastKey();
    int b = read(), lb = con().lastKey();
    EXPECT_EQ(fmt::format("{},{},{},{} nextkey_after={}", a, la, b, lb, con().nextKey()),
              expect(c.statement));
  }
}

TEST_F(KeyboardTest, TimeoutNextKeyAndLastKey) {
  con().keyboard("q");
  int a = con().inkey();
  int b = con().inkey(0.1);
  EXPECT_EQ(fmt::format("{},{},{}", a, b, con().lastKey()),
            expect("KEYBOARD 'q'; INKEY(); INKEY(0.1) timeout -> results and LASTKEY()"));
  con().keyboard("zw");
  int n = con().nextKey();
  a = con().inkey();
  b = con().inkey();
  EXPECT_EQ(fmt::format("{},{},{},{}", n, a, b, con().lastKey()),
            expect("KEYBOARD 'zw'; NEXTKEY(), then INKEY(), INKEY(), LASTKEY()"));
  EXPECT_EQ(expect("SET(_SET_EVENTMASK) default"), std::to_string(rt().set.eventmask));
}

TEST_F(KeyboardTest, HotKeysRunOnlyInWaitStatesWithTheWaitingRoutine) {
  std::vector<std::string> log;
  con().keys().setKey(key::F2, [&](const std::string& p, int l, const std::string& v) {
    log.push_back(fmt::format("{}:{}:{}", p, l, v));
  });
  con().keyPut(key::F2);
  EXPECT_EQ(con().inkey(), key::F2);
  EXPECT_TRUE(log.empty());  // "-1; log=[]"
  {
    RoutineFrame outer("MAIN", 3);
    XB_ROUTINE("RUNSCEN");
    setProcLine(171);
    EXPECT_TRUE(con().keys().runHotKey(key::F2, "CODCLI2"));
    EXPECT_FALSE(con().keys().runHotKey(key::F3, "CODCLI2"));
  }
  EXPECT_EQ(log, std::vector<std::string>{"RUNSCEN:171:CODCLI2"});
  EXPECT_TRUE(static_cast<bool>(con().keys().getKey(key::F2)));
  auto saved = con().keys().saveSetKeys();
  auto prev = con().keys().setKey(key::F2, {});
  EXPECT_TRUE(static_cast<bool>(prev));
  EXPECT_FALSE(static_cast<bool>(con().keys().getKey(key::F2)));
  con().keys().restSetKeys(saved);
  EXPECT_TRUE(con().keys().runHotKey(key::F2));
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(KeyboardTest, HotKeyMayRebindItself) {
  int runs = 0;
  con().keys().setKey(key::F5, [&](const std::string&, int, const std::string&) {
    ++runs;
    con().keys().setKey(key::F5, {});
  });
  EXPECT_TRUE(con().keys().runHotKey(key::F5));
  EXPECT_FALSE(con().keys().runHotKey(key::F5));
  EXPECT_EQ(runs, 1);
}

TEST_F(KeyboardTest, HotKeysBoundByNameCallTheRoutineWithTheWaitStatesArguments) {
  std::vector<std::string> calls;
  registerFunction("LAB8", [&](std::span<Value> a) {
    std::string c = "LAB8(";
    for (const Value& v : a) c += (c.back() == '(' ? "" : ",") + Console::valueText(v);
    calls.push_back(c + ")");
    return Value();
  });
  con().keys().setKey(key::F1, term::HotKey::routine(" lab8 "));
  EXPECT_EQ(con().keys().getKey(key::F1).routineName(), "LAB8");
  {
    XB_ROUTINE("PANZA5");
    setProcLine(40);
    EXPECT_TRUE(con().keys().runHotKey(key::F1, "CALLE2"));
  }
  con().keys().getKey(key::F1).runBare();  // as MEMOEDIT runs its hot keys
  EXPECT_EQ(calls, (std::vector<std::string>{"LAB8(PANZA5,        40,CALLE2)", "LAB8()"}));

  // The name is looked up when the key is pressed: bound before its routine exists is fine,
  // pressed while it still does not is the engine's undefined-function error.
  con().keys().setKey(key::F12, term::HotKey::routine("MIRA_MEMO"));
  try {
    con().keys().runHotKey(key::F12);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.subCode, 1001);
    EXPECT_EQ(e.operation, "MIRA_MEMO");
  }

  // The whole set is saved and given back, names and blocks alike.
  con().keys().setKey(key::F3, [](const std::string&, int, const std::string&) {});
  const term::HotKeys saved = con().keys().saveSetKeys();
  con().keys().setKey(key::F1, {});
  con().keys().setKey(key::F3, term::HotKey::routine("LAB8"));
  con().keys().setKey(29, term::HotKey::routine("PUT_ARROBA"));
  con().keys().restSetKeys(saved);
  EXPECT_EQ(con().keys().getKey(key::F1).routineName(), "LAB8");
  EXPECT_EQ(con().keys().getKey(key::F12).routineName(), "MIRA_MEMO");
  EXPECT_TRUE(static_cast<bool>(con().keys().getKey(key::F3)));
  EXPECT_EQ(con().keys().getKey(key::F3).routineName(), "");
  EXPECT_FALSE(static_cast<bool>(con().keys().getKey(29)));
}

TEST_F(KeyboardTest, SetKeyInExpressionStringsBindsAndReadsBack) {
  term::registerKeyFunctions();
  registerFunction("LAB8", [](std::span<Value>) { return Value(); });
  registerFunction("PUT_ARROBA", [](std::span<Value>) { return Value::logical(true); });
  con().keys().setKey(key::F3, [](const std::string&, int, const std::string&) {});
  const std::pair<const char*, const char*> cases[] = {
      {"SETKEY(28)", "NIL"},
      {"SETKEY(28, 'lab8')", "NIL"},             // the binding before
      {"SETKEY(28)", "LAB8"},
      {"SETKEY(28, 'PUT_ARROBA')", "LAB8"},
      {"SETKEY(28, NIL)", "PUT_ARROBA"},
      {"SETKEY(28)", "NIL"},
      {"SETKEY(-2)", ""},                        // a block of the program's own code
      {"SETKEY('x')", "NIL"},
      {"SETKEY(28, 'NADA')", "BASE/1001 NADA"},  // a routine that does not exist
      {"SETKEY(28, 5)", "BASE/1099 SETKEY"},
      {"SETKEY(28)", "NIL"},                     // the failed calls bound nothing
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    std::string got;
    try {
      got = Console::valueText(evalText(text));
    } catch (const Error& e) {
      got = e.subsystem + "/" + std::to_string(e.subCode) + " " + e.operation;
    }
    EXPECT_EQ(got, want);
  }
}

// A terminal that has received a whole burst (a scanner's code) before the program reads:
// every read, a poll too, finds the next key at once.
class BurstBackend : public term::HeadlessBackend {
 public:
  std::optional<int> readEvent(int) override {
    if (burst.empty()) return std::nullopt;
    int k = burst.front();
    burst.pop_front();
    return k;
  }
  std::deque<int> burst;
};

TEST(KeyboardBurst, StuffingKeepsWhatTheTerminalDeliveredAndTakesBytesAsTheyAre) {
  resetRuntime();
  auto owned = std::make_unique<BurstBackend>();
  BurstBackend& term = *owned;
  rt().console = std::make_shared<Console>(std::move(owned));
  Console& con = console();
  auto drain = [&] {
    std::string out;
    while (int k = con.inkey()) out += std::to_string(k) + " ";
    return out;
  };

  // Read "0", a hot key stuffs "@" (KEYBOARD empties the program's buffer): the rest of the
  // code the terminal delivered follows the stuffed key.
  term.burst = {'0', '1', 29, '2', '3'};
  EXPECT_EQ(con.inkey(), '0');
  con.keyboard("X");
  EXPECT_EQ(drain(), "88 49 29 50 51 ");
  // A key NEXTKEY() looked at is still the terminal's: CLEAR TYPEAHEAD and the stuffers
  // leave it where it was.
  term.burst = {'4', '5'};
  EXPECT_EQ(con.nextKey(), '4');
  con.clearTypeahead();
  con.keys().stuff(std::vector<int>{key::Home, ';'});
  EXPECT_EQ(drain(), "1 59 52 53 ");
  // Text stuffed for a field: bytes 0..255 as they are (0xD7 is a letter, not F12 = -41),
  // a ";" stays a semicolon; each stuffing empties the buffer first.
  con.keyboard("zz");
  con.keys().stuffText("A;\xD7\xA5");
  EXPECT_EQ(drain(), "65 59 215 165 ");
  resetRuntime();
}

TEST_F(KeyboardTest, ScriptedKeysArriveOnlyWhileTheProgramWaits) {
  head->type({'a', key::F1});
  EXPECT_EQ(con().inkey(), 0);      // nothing typed yet for a poll
  EXPECT_EQ(con().nextKey(), 0);
  EXPECT_EQ(con().inkey(0), 'a');   // a wait gets the next typed key
  EXPECT_EQ(con().inkey(5), key::F1);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(con().inkey(5), 0);     // timed out at once: no real time in a headless test
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  EXPECT_EQ(con().lastKey(), key::F1);
  // A wait without limit after the script gets the guard Esc.
  EXPECT_EQ(con().inkey(0), key::Esc);
  EXPECT_EQ(head->guardEscs, 1);
  // ... or what the idle handler types.
  head->onIdle = [] { return std::optional<int>(key::Enter); };
  EXPECT_EQ(con().inkey(0), key::Enter);
}

TEST_F(KeyboardTest, EndlessWaitingOnAHeadlessConsoleIsStopped) {
  EXPECT_THROW(
      {
        for (;;) con().inkey(0);  // a loop that ignores Esc
      },
      Error);
}

TEST(StreamBackend, WaitingForAKeyNeverHangsAndConsoleLinesReachTheStream) {
  resetRuntime();
  std::FILE* f = std::tmpfile();
  rt().console = std::make_shared<Console>(std::make_unique<term::StreamBackend>(f));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(console().inkey(0), key::Esc);
  EXPECT_EQ(console().lastKey(), key::Esc);
  EXPECT_EQ(console().inkey(10), 0);
  EXPECT_EQ(console().inkey(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  console().say(5, 5, "only on the screen");
  console().qout("Exportaci\xA2n");  // CP850 o-acute
  console().qqout(" lista");
  console().qout(std::vector<Value>{Value::text("n"), Value::integer(7)});
  EXPECT_EQ(console().screen().rowText(5, 5, 8), "only");
  resetRuntime();  // closing ends the last line
  std::rewind(f);
  std::string out;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  // Console lines end in LF on this system, whatever the runtime's line end for files.
  EXPECT_EQ(out, "\nExportaci\xC3\xB3n lista\nn          7\n");
}

TEST(StreamBackend, ALoopIgnoringEscIsStopped) {
  std::FILE* f = std::tmpfile();
  term::StreamBackend b(f);
  EXPECT_THROW(
      {
        for (;;) b.readEvent(-1);
      },
      Error);
  std::fclose(f);
}

TEST(KeyCodes, ConstantsMatchTheEngine) {
  const std::map<std::string, int> names = {
      {"K_ESC", key::Esc}, {"K_ENTER", key::Enter}, {"K_F1", key::F1}, {"K_F2", key::F2},
      {"K_F3", key::F3}, {"K_F4", key::F4}, {"K_F5", key::F5}, {"K_F6", key::F6},
      {"K_F7", key::F7}, {"K_F8", key::F8}, {"K_F9", key::F9}, {"K_F10", key::F10},
      {"K_F11", key::F11}, {"K_F12", key::F12}, {"K_SH_F1", key::ShiftF1}, {"K_UP", key::Up},
      {"K_DOWN", key::Down}, {"K_LEFT", key::Left}, {"K_RIGHT", key::Right},
      {"K_HOME", key::Home}, {"K_END", key::End}, {"K_PGUP", key::PgUp}, {"K_PGDN", key::PgDn},
      {"K_INS", key::Ins}, {"K_DEL", key::Del}, {"K_BS", key::BS}, {"K_TAB", key::Tab},
      {"K_SH_TAB", key::ShiftTab}, {"K_CTRL_LEFT", key::CtrlLeft},
      {"K_CTRL_RIGHT", key::CtrlRight}, {"K_CTRL_HOME", key::CtrlHome},
      {"K_CTRL_END", key::CtrlEnd}, {"K_CTRL_W", key::CtrlW}, {"K_CTRL_PGUP", key::CtrlPgUp},
      {"K_CTRL_PGDN", key::CtrlPgDn}, {"K_CTRL_Y", key::CtrlY}, {"K_CTRL_U", key::CtrlU},
      {"K_CTRL_T", key::CtrlT}, {"K_ALT_C", key::AltC}, {"KP_CTRL_MINUS", key::CtrlKpMinus},
      {"KP_CTRL_PLUS", key::CtrlKpPlus}, {"K_MOUSEMOVE", key::MouseMove},
      {"K_LBUTTONDOWN", key::LButtonDown}, {"K_RBUTTONDOWN", key::RButtonDown},
      {"K_MWFORWARD", key::WheelForward}, {"K_MWBACKWARD", key::WheelBackward},
      {"INKEY_KEYBOARD", key::MaskKeyboard}, {"INKEY_MOVE", key::MaskMove},
      {"INKEY_LDOWN", key::MaskLDown}, {"INKEY_LUP", key::MaskLUp},
      {"INKEY_RDOWN", key::MaskRDown}, {"INKEY_RUP", key::MaskRUp},
      {"INKEY_MMIDDLE", key::MaskMiddle}, {"INKEY_MWHEEL", key::MaskWheel},
      {"INKEY_ALL", key::MaskAll}};
  auto rows = xbtest::readTsv("keycodes.tsv");
  for (const auto& r : rows) {
    auto it = names.find(r.at("inkey_ch_name"));
    ASSERT_NE(it, names.end()) << r.at("inkey_ch_name");
    EXPECT_EQ(std::to_string(it->second), r.at("code")) << r.at("key");
  }
  EXPECT_EQ(rows.size(), names.size());
  // Each mouse event belongs to the mask bit of its kind.
  EXPECT_EQ(key::eventClass(key::MouseMove), key::MaskMove);
  EXPECT_EQ(key::eventClass(key::RButtonDown), key::MaskRDown);
  EXPECT_EQ(key::eventClass(key::WheelBackward), key::MaskWheel);
  EXPECT_EQ(key::eventClass(key::AltC), key::MaskKeyboard);
  EXPECT_EQ(key::eventClass(key::F12), key::MaskKeyboard);
}

}  // namespace
