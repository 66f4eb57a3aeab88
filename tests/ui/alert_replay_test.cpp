// Replays errorbox.tsv: the error handler's alert box over a filled program screen, key by
// key, with the handler's loop around it (Esc and Retry show the box again).
#include <regex>

#include "ui_test_support.h"
#include "xbase/ui/alert.h"

using namespace xb;

namespace {

class AlertReplay : public uitest::UiTest {};

struct Case {
  std::string message;
  std::vector<std::string> buttons;
  std::vector<int> keys;
};

// The runs the vector was made from (errorbox-runs.tsv): message, buttons, keys pressed.
const std::map<std::string, Case> kCases = {
    {"open_quit", {"Error DBFCDX/1001  Open error: nosuchtable.dbf;(DOS Error 2)", {"Quit", "Retry", "Default"},
                   {key::Enter}}},
    {"open_right", {"Error DBFCDX/1001  Open error: nosuchtable.dbf;(DOS Error 2)", {"Quit", "Retry", "Default"},
                    {key::Right, key::Right, key::Right, key::Left, key::Left, key::Enter, 'Q'}}},
    {"open_retry", {"Error DBFCDX/1001  Open error: nosuchtable.dbf;(DOS Error 2)", {"Quit", "Retry", "Default"},
                    {key::Right, key::Enter, 'q'}}},
    {"open_default", {"Error DBFCDX/1001  Open error: nosuchtable.dbf;(DOS Error 2)", {"Quit", "Retry", "Default"},
                      {'d'}}},
    {"plus_esc", {"Error BASE/1081  Argument error: +", {"Quit"}, {key::Esc, key::Tab, ' '}}},
    {"long_name", {"Error BASE/1003  Variable does not exist: VARIABLE_CON_UN_NOMBRE_MUY_LARGO_PARA_VER_COMO_SE_PARTE_EL_MENS",
                   {"Quit", "Retry"}, {key::Enter}}},
    {"width_default", {"Error DBFCDX/1021  Data width error: N", {"Quit", "Default"}, {key::End, 'D'}}},
};

// Puts a vector row (escaped text, run-length attributes) back on the screen.
void paintRow(int row, const std::string& text, const std::string& attrs) {
  std::string t = uitest::unescape(text.substr(1, text.size() - 2));
  std::istringstream in(attrs);
  std::string run;
  int col = 0;
  while (in >> run) {
    int a = std::stoi(run.substr(0, 2), nullptr, 16), n = std::stoi(run.substr(3));
    console().dispOutAt(row, col, t.substr(col, n), static_cast<term::Attr>(a));
    col += n;
  }
}

TEST_F(AlertReplay, EveryCase) {
  auto rows = uitest::readTsv("errorbox.tsv");
  int cases = 0;
  for (const auto& sc : uitest::scenarios(rows, "case")) {
    SCOPED_TRACE(sc.name);
    SetUp();
    ++cases;
    const Case& c = kCases.at(sc.name);
    Console& con = console();
    // The program's screen before the error, as the first snapshot shows it.
    std::vector<std::string> snapshots;
    for (size_t k = sc.begin; k < sc.end; ++k) {
      const auto& r = rows[k];
      if (snapshots.empty() || snapshots.back() != r.at("snapshot")) snapshots.push_back(r.at("snapshot"));
      if (r.at("snapshot").rfind("1 ", 0) == 0 && r.at("row") != "cursor") paintRow(std::stoi(r.at("row")), r.at("text"), r.at("attributes"));
    }
    con.setPos(20, 10);
    con.setCursor(term::CursorNone);
    const uitest::ScreenShot program = uitest::captureScreen();

    std::vector<uitest::ScreenShot> shots;
    std::vector<std::string> cursors;
    uitest::feedAtWaits(*term, c.keys, [&] {
      shots.push_back(uitest::captureScreen());
      cursors.push_back(std::to_string(con.row()) + "," + std::to_string(con.col()) + " shape " +
                        std::to_string(con.cursor()));
    });
    // The handler: Esc shows the box again, Retry retries an operation that fails again.
    int choice;
    do {
      choice = ui::alert(c.message, c.buttons);
    } while (choice == 0 || (choice <= static_cast<int>(c.buttons.size()) && c.buttons[choice - 1] == "Retry"));
    term->onIdle = nullptr;
    EXPECT_EQ(term->guardEscs, 0);
    EXPECT_EQ(c.buttons[choice - 1], sc.name.find("default") != std::string::npos ? "Default" : "Quit");
    // Snapshot 2 onwards: one per wait (the retry run took none after its Right); each lists
    // the rows changed since the one before.
    std::vector<size_t> waitOf;
    for (size_t s = 1; s < snapshots.size(); ++s) waitOf.push_back(s - 1);
    if (sc.name == "open_retry") waitOf = {0, 2};
    ASSERT_EQ(shots.size(), waitOf.size() + (sc.name == "open_retry" ? 1 : 0));
    for (size_t s = 1; s < snapshots.size(); ++s) {
      SCOPED_TRACE(snapshots[s]);
      const size_t w = waitOf[s - 1];
      for (size_t k = sc.begin; k < sc.end; ++k) {
        const auto& r = rows[k];
        if (r.at("snapshot") != snapshots[s]) continue;
        if (r.at("row") == "cursor") {
          EXPECT_EQ(cursors[w], r.at("text"));
          continue;
        }
        int row = std::stoi(r.at("row"));
        EXPECT_EQ(shots[w].text[row], r.at("text")) << "row " << row;
        EXPECT_EQ(shots[w].attrs[row], r.at("attributes")) << "row " << row;
      }
    }
    // The box leaves the program's screen as it was.
    EXPECT_EQ(uitest::captureScreen().text, program.text);
  }
  EXPECT_EQ(cases, 7);
}

TEST_F(AlertReplay, ABoxWithoutButtonsCanBeLeft) {
  term->type({key::Enter});
  EXPECT_EQ(ui::alert("Nada que elegir", {}), 1);
  EXPECT_EQ(term->guardEscs, 0);
}

}  // namespace
