// Replays memoedit-steps.tsv and memoedit-screens.tsv: the read-only memo viewer key by key
// (scrolling, paging, word wrap, TAB, empty text, hot keys, Esc and the code 23 save).
#include <regex>

#include "ui_test_support.h"
#include "xbase/ui/memoedit.h"

using namespace xb;

namespace {

using uitest::escapeBytes;

std::string planText() {
  std::string t = "NOTAS DEL PLAN 25\r\n\r\n"
                  "Cobertura: 40% en medicamentos ambulatorios; 70% en cronicos con receta de "
                  "especialista y autorizacion previa de la auditoria medica.\r\n"
                  "Col\ttab\tx\r\nLinea con LF sola\n"
                  "012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789\r\n";
  for (int n = 7; n <= 40; ++n) {
    char b[40];
    std::snprintf(b, sizeof b, "renglon %02d", n);
    t += b;
    if (n % 7 == 0) t += "   (fin de bloque)   ";
    t += "\r\n";
  }
  return t + "ultimo renglon sin fin de linea";
}


class MemoeditReplay : public uitest::UiTest {};

TEST_F(MemoeditReplay, EveryWaitOfEveryScenario) {
  auto steps = uitest::readTsv("memoedit-steps.tsv");
  auto screens = uitest::readTsv("memoedit-screens.tsv");
  int scenarios = 0;
  for (const auto& sc : uitest::scenarios(steps)) {
    const std::string& name = sc.name;
    const size_t i = sc.begin, j = sc.end;
    SCOPED_TRACE(name);
    SetUp();
    ++scenarios;
    rt().set.eol = "\n";  // the vectors come from a build whose newline is LF
    Console& con = console();
    con.cls();
    con.say(0, 0, "row 0 belongs to the caller");
    // short-text keeps the default colours; every other scenario paints the window W+/B.
    if (name != "short-text") con.setColor("W+/B,N/W");
    con.clear(1, 0, 24, con.maxCol());
    con.setCursor(term::CursorNone);
    std::string text = planText();
    if (name == "ctrl-w") text = "uno\r\ndos";
    if (name == "empty-text") text = "";
    if (name == "short-text") text = "una linea\r\notra";

    int f5args = -1;
    con.keys().setKey(key::F5, [&](const std::string& p, int l, const std::string& v) {
      f5args = (p.empty() && l == 0 && v.empty()) ? 0 : 3;
    });
    std::vector<int> keys;
    // Row i is the first wait and has no key; rows i+1 to j-2 give the keys pressed before each
    // later wait, and the last row gives only the LASTKEY() that ended the viewer.
    for (size_t k = i + 1; k + 1 < j; ++k) {
      auto ks = uitest::parseKeys(steps[k]["key_before"]);
      keys.insert(keys.end(), ks.begin(), ks.end());
    }
    std::smatch lm;
    const std::string last = steps[j - 1]["key_before"];
    ASSERT_TRUE(std::regex_search(last, lm, std::regex("LASTKEY\\(\\) ([0-9]+)")));
    keys.push_back(std::stoi(lm[1]));

    struct Wait { std::string cursor, first, hot; uitest::ScreenShot screen; };
    std::vector<Wait> waits;
    // Records one wait: cursor position and shape, the first window row with trailing blanks cut,
    // any F5 call since the last wait, and the whole screen.
    auto shot = [&] {
      Wait w;
      w.cursor = std::to_string(con.row()) + "," + std::to_string(con.col()) + " (" + std::to_string(con.cursor()) + ")";
      std::string fr = con.screen().rowText(1, 0, 78);
      while (!fr.empty() && fr.back() == ' ') fr.pop_back();
      w.first = "[" + escapeBytes(fr) + "]";
      if (f5args >= 0) w.hot = "F5 pcount=" + std::to_string(f5args);
      f5args = -1;
      w.screen = uitest::captureScreen();
      waits.push_back(std::move(w));
    };
    // shot runs at every wait before its key is handed over; after memoView returns, one more shot
    // records the final state, giving one Wait per step row.
    uitest::feedAtWaits(*term, keys, shot);
    std::string out = ui::memoView(text, 1, 0, 24, 78);
    term->onIdle = nullptr;
    shot();
    // The scenario's own keys must close the viewer, so no guard Esc may have been used.
    EXPECT_EQ(term->guardEscs, 0);
    ASSERT_EQ(waits.size(), j - i);
    for (size_t k = i; k < j; ++k) {
      SCOPED_TRACE("step " + steps[k]["step"] + " " + steps[k]["key_before"]);
      const Wait& w = waits[k - i];
      EXPECT_EQ(w.cursor, steps[k]["cursor row,col (shape)"]);
      EXPECT_EQ(w.first, steps[k]["first_window_row_text"]);
      EXPECT_EQ(w.hot, steps[k]["hotkey_calls"]);
      uitest::expectScreenRows(screens, name, "step", steps[k]["step"], w.screen);
    }
    std::smatch rm;
    // When the last step reports a changed text, the escaped return value must equal it; otherwise
    // the viewer must return the text unchanged.
    if (std::regex_search(last, rm, std::regex("returned a different text: \"(.*)\", LASTKEY"))) {
      EXPECT_EQ(escapeBytes(out), rm[1].str());
    } else {
      EXPECT_EQ(out, text);
    }
  }
  EXPECT_EQ(scenarios, 6);
}

}  // namespace
