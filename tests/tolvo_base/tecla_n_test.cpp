// The key reader's hot keys, the waiting box and the Alt+C shutdown with its log.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "fixture.h"
#include "tolvo/base/base.h"
#include "tolvo/base/bind/platform.h"
#include "xbase/core/date.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace tolvo::test {
namespace {

using TeclaTest = BaseTest;

TEST_F(TeclaTest, ReaderSwallowsMovesAndServesMouseKeys) {
  keys->type({1001, -10, 'a', 1014, 1004, 1015});
  EXPECT_EQ(TECLA_N(), 'a');
  EXPECT_EQ(TECLA_N(), 1014);  // first its own code, then the stuffed keys
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TECLA_N(), 5);
  EXPECT_EQ(TECLA_N(), 1004);
  EXPECT_EQ(TECLA_N(), 27);
  EXPECT_EQ(TECLA_N(), 1015);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TECLA_N(), 24);
}

TEST_F(TeclaTest, FontKeys) {
  rec->gui = true;
  rec->font = {8, 16};
  keys->type({398, 400});
  EXPECT_EQ(TECLA_N(), 398);
  EXPECT_EQ(rec->font.height, 15);
  EXPECT_EQ(TECLA_N(), 400);
  EXPECT_EQ(rec->font.height, 16);
}

TEST_F(TeclaTest, WaitingBoxLayoutAndClosingKeys) {
  xb::console().setColor("w+/b");
  xb::console().say(13, 20, "fondo");
  const std::string before = xb::console().saveScreen();
  keys->type({-1, -40, 5, 24, 1014, 1001, 'x'});
  CARTEL_3("Hola", "Codigo 123 sin equivalencia", "", std::nullopt, std::nullopt);
  EXPECT_EQ(keys->scriptPos, 0u);  // every key was read, 'x' last
  EXPECT_TRUE(keys->script.empty());
  EXPECT_EQ(xb::console().saveScreen(), before);
  EXPECT_EQ(xb::console().attr(), 0x1Fu);
  EXPECT_EQ(xb::console().cursor(), 1);
  const xb::term::Screen* box = keys->seenWith(12, "Hola");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->rowText(12, 39, 42), "Hola");  // MEDIO on 30 from column 11
  EXPECT_EQ(box->at(11, 10).ch, 0xDAu);
  EXPECT_EQ(box->at(15, 70).ch, 0xD9u);
  EXPECT_EQ(box->at(13, 40).attr, 0x4Eu);
  EXPECT_EQ(box->at(13, 9).attr, 0x07u);  // outside the box: as it was
  ASSERT_GE(keys->tones.size(), 2u);
  EXPECT_EQ(keys->tones[0].freq, 3000);
  EXPECT_EQ(keys->tones[1].freq, 1000);

  for (int k : std::initializer_list<int>{13, 27, 28, 'a', 19, 1004}) {
    keys->type({k});
    CARTEL_3("a", "b", "c", "w+/r");
    EXPECT_TRUE(keys->script.empty()) << k;
    EXPECT_EQ(xb::console().keys().pending(), 0u) << k;
  }
  keys->type({13, 'x', 27, 'y'});
  CARTEL_3("a", "b", "c", std::nullopt, 27);  // only the awaited key closes it
  EXPECT_EQ(xb::console().inkey(1.0), 'y');
}

// A scheduled run's backend that keeps every screen it is shown and lets itself be waited
// on only a few times: a box that kept waiting fails here at once instead of hanging.
class UnattendedBackend : public xb::term::StreamBackend {
 public:
  using StreamBackend::StreamBackend;
  void present(const xb::term::Screen& s) override { shown.push_back(s); }
  std::optional<int> readEvent(int timeoutMs) override {
    if (++waits > kMaxWaits) throw std::runtime_error("still waiting after " + std::to_string(kMaxWaits) + " reads");
    return StreamBackend::readEvent(timeoutMs);
  }
  // The last screen shown whose row ROW holds TEXT (nullptr when none).
  const xb::term::Screen* shownWith(int row, const std::string& text) const {
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
      if (it->rowText(row).find(text) != std::string::npos) return &*it;
    return nullptr;
  }
  static constexpr int kMaxWaits = 20;
  std::vector<xb::term::Screen> shown;
  int waits = 0;
};

TEST_F(TeclaTest, UnattendedRunDoesNotHangOnAWaitingBox) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  auto backend = std::make_unique<UnattendedBackend>(out);
  UnattendedBackend& run = *backend;
  xb::rt().console.reset();
  xb::rt().console = std::make_shared<xb::Console>(std::move(backend));
  keys = nullptr;
  const std::string before = xb::console().saveScreen();

  // Waiting for any key: the one Esc an unattended wait gets closes it.
  ASSERT_NO_THROW(CARTEL_3("Problema de Equivalencias", "X No Existe", "Presione Una Tecla Para Salir!!!"));
  EXPECT_EQ(run.waits, 1);
  const xb::term::Screen* box = run.shownWith(13, "X No Existe");
  ASSERT_NE(box, nullptr);
  // Each line centred by MEDIO on 30 from column 11.
  EXPECT_EQ(box->rowText(12, 28, 52), "Problema de Equivalencias");
  EXPECT_EQ(box->rowText(13, 35, 45), "X No Existe");
  EXPECT_EQ(box->rowText(14, 25, 56), "Presione Una Tecla Para Salir!!!");
  EXPECT_EQ(box->at(11, 10).ch, 0xDAu);
  EXPECT_EQ(xb::console().saveScreen(), before);  // and it is gone again

  // Waiting for one key that nobody can type: the box shows and does not wait at all.
  ASSERT_NO_THROW(CARTEL_3("a", "b", "c", std::nullopt, 13));
  EXPECT_EQ(run.waits, 1);
  ASSERT_NE(run.shownWith(13, "b"), nullptr);
  EXPECT_EQ(xb::console().saveScreen(), before);

  // Nobody sees the screen: each box also leaves its words as one line of the run's log,
  // so the log says why the run stopped.
  std::fflush(out);
  std::string log(static_cast<size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  ASSERT_EQ(std::fread(log.data(), 1, log.size(), out), log.size());
  EXPECT_EQ(log, "\nProblema de Equivalencias - X No Existe - Presione Una Tecla Para Salir!!!\na - b - c");
  xb::rt().console.reset();
  std::fclose(out);
}

class AltcTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    xb::rt().set.dateFormat = xb::DateFormat::British;
    xb::rt().set.century = true;
    makeTable("fecha", {{"FECHA", 'D', 8, 0}}, {{D(2024, 3, 5)}});
    std::string items(130, ' ');
    items[119] = 'X';
    makeTable("acceso2", {{"NUM", 'N', 3, 0}, {"ITEMS", 'C', 130, 0}}, {{N(7), T(items.c_str())}, {N(8), T("")}});
    makeIndex("acceso2", "STR(NUM,3)", "ACCESO21", "acceso21");
    makeTable("acceso", {{"TAREA", 'N', 4, 0}, {"PALABRA", 'C', 10, 0}, {"DESCRIP", 'C', 30, 0},
                         {"CRC_31", 'N', 12, 0}},
              {{N(120), T(CRIPTA("CIERRE").c_str()), T("    Cierre"), N(0)}});
    hostContext();
  }
  void hostContext() {
    declareHostVars();
    registerBaseRoutines();
    host().ARCH_FECHA = "fecha";
    host().VDDR = 7;
    host().MAQUINA = "3";
  }
  // A screen of the host reading keys at its line 40.
  static int waitingScreen() {
    XB_ROUTINE("MUESTRA_CLIENTES");
    xb::setProcLine(40);
    return TECLA_N();
  }
  static std::string log() {
    std::ifstream in("log_altc.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(AltcTest, RefusedShutdownReturnsItsCode) {
  const std::string before = xb::console().saveScreen();
  keys->type({302, 'n'});
  EXPECT_EQ(waitingScreen(), 302);
  EXPECT_NE(keys->seenWith(12, "Cierra Pelago???"), nullptr);
  EXPECT_EQ(xb::console().saveScreen().substr(160), before.substr(160));  // row 0: scoreboard
  host().VDDR = 8;  // no right 120: the task password is asked, Esc
  keys->type({302, 's', 27});
  EXPECT_EQ(waitingScreen(), 302);
  EXPECT_FALSE(std::filesystem::exists("log_altc.txt"));
  // A refused shutdown closes a waiting box like any key.
  keys->type({302, 'n'});
  CARTEL_3("a", "b", "c");
  EXPECT_TRUE(keys->script.empty());
}

TEST_F(AltcTest, TwoShutdownsInANewLog) {
  xb::select(2);
  xb::useArea("fecha", "OTRA", true, false);
  keys->type({302, 's'});
  EXPECT_THROW(waitingScreen(), plat::ProgramEnd);
  EXPECT_FALSE(xb::area(2).used());  // every table closed
  EXPECT_EQ(xb::memvars().find("VDDR"), nullptr);  // all variables released
  EXPECT_EQ(rowText(12), std::string(80, ' '));     // screen cleared

  hostContext();
  host().VDDR = 7;
  host().MAQUINA = "12";
  keys->type({302, 's'});
  EXPECT_THROW(waitingScreen(), plat::ProgramEnd);

  const std::string text = log();
  const std::regex shape(
      "\r\nFecha \\| Hora \\| Vddr \\| PtoVta\r\n"
      "\r\n05/03/2024\\|\\d\\d:\\d\\d:\\d\\d\\|  7\\| 3"
      "\r\nLlamada desde: MUESTRA_CLIENTE\\(    40\\)  \r\n"
      "\r\n05/03/2024\\|\\d\\d:\\d\\d:\\d\\d\\|  7\\|12"
      "\r\nLlamada desde: MUESTRA_CLIENTE\\(    40\\)  \r\n");
  EXPECT_TRUE(std::regex_match(text, shape)) << text;
}

TEST_F(AltcTest, ShutdownFromAWaitingBoxLeavesTheScreenCleared) {
  xb::console().say(12, 6, "fondo");
  keys->type({302, 's'});
  EXPECT_THROW(CARTEL_3("a", "b", "c"), plat::ProgramEnd);
  // The box does not put back what it covered over the screen the shutdown cleared.
  EXPECT_EQ(rowText(12), std::string(80, ' '));
  EXPECT_EQ(rowText(11), std::string(80, ' '));
}

TEST_F(AltcTest, ExportProgramHasNoOperatorToAsk) {
  xb::resetRuntime();  // the export program declares no host variables
  keys = nullptr;
  auto& headless = xb::term::useHeadless();
  registerBaseRoutines();
  headless.type({302, 's'});
  EXPECT_THROW(TECLA_N(), plat::ProgramEnd);
  const std::string text = log();
  const std::string today = xb::dtoc(xb::today(), xb::rt().set);
  EXPECT_NE(text.find("\r\n" + today + "|"), std::string::npos) << text;
  EXPECT_NE(text.find("|  0| 0"), std::string::npos) << text;
}

}  // namespace
}  // namespace tolvo::test
