// The driver: command line and date form, the run state it reads, trova_0 and the text
// copies; and the program run without a terminal.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "pel2tro2/pel2tro2.h"
#include "pel2tro2/steps.h"
#include "tests/export/fixture.h"
#include "tolvo/base/form.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/stop.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/files.h"
#include "xbase/platform/platform.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace exporttest {
namespace {

class Driver : public ExportDir {
 protected:
  void suite() {
    mksuite::genMaster(ctx_);
    mksuite::genInterface(ctx_);
    mksuite::genSales(ctx_);
    mksuite::genPurchases(ctx_);
    mksuite::genClaims(ctx_);
    mksuite::genKestrum(ctx_);
  }
  void keys(const std::vector<int>& codes) {
    for (int c : codes) xb::console().keyPut(c);
  }
};

TEST_F(Driver, DatesFromTheCommandLine) {
  suite();
  const std::string ayer = xb::dtos(yesterday_);
  struct Case { const char* name; std::optional<std::string> fe1, fe2, p4; std::string txt0; bool ventas; };
  const std::vector<Case> cases = {
      {"range", "20240301", "20240331", std::nullopt, "20240301,20240331\r\n\x1A", false},
      {"fourth argument means yesterday", "20240301", "20240331", "1", ayer + "," + ayer + "\r\n\x1A", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pel2tro2::MAIN(std::string("zorafe"), c.fe1, c.fe2, c.p4), 0);
    EXPECT_EQ(file("trova_0.txt"), c.txt0);
    // The tiny suite sells every day up to yesterday: only yesterday's run finds tickets.
    EXPECT_EQ(!rows("trova_1").empty(), c.ventas);
    if (!c.ventas) {
      EXPECT_EQ(file("trova_1.txt"), "");
    }
    xb::closeAll();  // the program ends here with trova_7 still open
  }
}

TEST_F(Driver, RunStateFromCountersVatAndPlans) {
  suite();
  // No "SU" counter, "MI" 3 from the day FEC_MI; VAT records in lower case, the first that
  // begins with IVA_1 wins even with a further digit.
  const int32_t fecMi = yesterday_;
  {
    auto t = ctx_.createTable("numeros", {{"TICO", 'C', 2}, {"NUCOM", 'N', 10}});
    const xb::Ymd im = xb::ymdFromJulian(fecMi);
    const std::pair<const char*, double> v[] = {{"K2", 9}, {"MI", 3}, {"IM", im.y * 10000.0 + im.m * 100 + im.d}};
    for (const auto& [tico, nucom] : v) {
      t->append();
      t->set("TICO", tico);
      t->set("NUCOM", nucom);
    }
    auto i = ctx_.createTable("ivas", {{"TIPO", 'C', 10}, {"VALOR", 'N', 6, 2}});
    const std::pair<const char*, double> iv[] = {{"exento", 0}, {"iva_12", 10}, {"IVA_1", 21}};
    for (const auto& [tipo, valor] : iv) {
      i->append();
      i->set("TIPO", tipo);
      i->set("VALOR", valor);
    }
  }
  std::vector<Doc> d(2);
  d[0].numero = 41; d[0].fecha = yesterday_ - 1; d[0].iva = 21; d[0].liquidac = 2; d[0].coseg2 = 5;
  d[0].nominal = d[0].efecti = 100;
  d[1].numero = 42; d[1].nominal = d[1].efecti = 100;
  sales(d, {});
  EXPECT_EQ(pel2tro2::MAIN(std::string(), xb::dtos(yesterday_ - 1), xb::dtos(yesterday_), std::nullopt), 0);
  const auto t1 = rows("trova_1");
  ASSERT_EQ(t1.size(), 2u);
  EXPECT_EQ(t1[0].at("ID_SUC").num, 0);          // no pharmacy counter
  EXPECT_EQ(t1[0].at("NUMEROX").num, 2000041);   // before FEC_MI: (MI - 1) millions
  EXPECT_EQ(t1[1].at("NUMEROX").num, 3000042);   // from FEC_MI on: MI millions
  EXPECT_DOUBLE_EQ(t1[0].at("GRAVADO").num, 210);  // 21 of VAT at the 10% found first
  EXPECT_EQ(t1[0].at("ID_COS2").num, 25);        // plan 2 sends COSEG2 to the PAP-30 insurer
}

TEST_F(Driver, MissingSuiteFileEndsTheRunNamingIt) {
  suite();
  std::filesystem::remove(dir_ / "efecha.cdx");
  try {
    pel2tro2::MAIN(std::string(), xb::dtos(yesterday_), xb::dtos(yesterday_), std::nullopt);
    FAIL() << "the run went on without the date order of compenca";
  } catch (const xb::Error& e) {
    EXPECT_NE(e.fileName.find("efecha"), std::string::npos) << e.reportLine();
    // The report's "Called from" lines start at the step that met the error.
    ASSERT_FALSE(e.stack.empty());
    EXPECT_EQ(e.stack.back().routine, "MAIN");
    EXPECT_EQ(e.stack.front().routine, "VENTAS");
  }
}

TEST_F(Driver, EscInTheFormTouchesNothing) {
  suite();
  {
    std::ofstream(dir_ / "trova_1.txt") << "previous";
  }
  keys({27});
  EXPECT_EQ(pel2tro2::MAIN(std::nullopt, std::nullopt, std::nullopt, std::nullopt), 0);
  EXPECT_EQ(file("trova_1.txt"), "previous");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ajuste_z.txt"));
  EXPECT_TRUE(rows("trova_0").empty());
}

TEST_F(Driver, FormShowsTodayAndRunsPurchasesOnly) {
  suite();
  // Enter on both dates (today), "S" for purchases only, Enter to end the form.
  keys({13, 13, 'S', 13});
  EXPECT_EQ(pel2tro2::MAIN(std::string("melkano"), std::nullopt, std::nullopt, std::nullopt), 0);
  const std::string hoy = xb::dtos(xb::today());
  EXPECT_EQ(file("trova_0.txt"), hoy + "," + hoy + "\r\n\x1A");
  EXPECT_TRUE(rows("trova_1").empty());
  EXPECT_EQ(file("trova_1.txt"), "");
  EXPECT_EQ(file("trova_6.txt"), "");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ajuste_z.txt"));
}

// Enter or PgDn on a period that is no run (a date cleared, the end before the start) says
// why on the form's message line and stays in the form, whose Esc still touches nothing.
TEST_F(Driver, FormRefusesAPeriodThatIsNoRun) {
  const tolvo::FormEntry* entry = nullptr;
  for (const tolvo::FormEntry& e : pel2tro2::forms())
    if (e.name == "MAIN fechas") entry = &e;
  ASSERT_NE(entry, nullptr);
  const int ctrlY = 25;  // clears the field from the cursor on
  struct Case { const char* name; std::vector<int> keys; const char* why; };
  const std::vector<Case> cases = {
      {"end before the start", {'3', '1', '1', '2', '2', '0', '9', '9', 13, 13, 13}, "La fecha final es anterior a la inicial"},
      {"start cleared", {ctrlY, 13, 13, 13}, "Falta la fecha inicial"},
      {"end cleared, PgDn", {13, ctrlY, 3}, "Falta la fecha final"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xb::PrivateScope scope;
    entry->declare();
    keys(c.keys);
    keys({27});
    EXPECT_FALSE(tolvo::readForm(*entry->form));
    EXPECT_NE(xb::console().screen().rowText(10).find(c.why), std::string::npos)
        << xb::console().screen().rowText(10);
    EXPECT_EQ(xb::console().nextKey(), 0);  // Esc was read in the form, after the refusal
  }

  suite();
  {
    std::ofstream(dir_ / "trova_1.txt") << "previous";
  }
  keys({'3', '1', '1', '2', '2', '0', '9', '9', 13, 13, 13, 27});
  EXPECT_EQ(pel2tro2::MAIN(std::nullopt, std::nullopt, std::nullopt, std::nullopt), 0);
  EXPECT_EQ(file("trova_1.txt"), "previous");
  EXPECT_TRUE(rows("trova_0").empty());

  // Mended in the form, the period runs.
  const std::string hoy = xb::dtos(xb::today());
  const std::string typed = hoy.substr(6, 2) + hoy.substr(4, 2) + hoy.substr(0, 4);
  keys({'3', '1', '1', '2', '2', '0', '9', '9', 13, 13, 'S', 13});
  for (char ch : typed) keys({ch});
  keys({3});
  EXPECT_EQ(pel2tro2::MAIN(std::nullopt, std::nullopt, std::nullopt, std::nullopt), 0);
  EXPECT_EQ(file("trova_0.txt"), hoy + "," + hoy + "\r\n\x1A");
}

TEST_F(Driver, TextCopyFormat) {
  master();
  // One trova_6 record: trailing blanks cut, leading kept, a quote left as is, numbers
  // without leading blanks, an empty date leaves its commas, a never-assigned number 0.
  {
    const int n = xb::useArea("trova_6", {}, false, true);
    auto& a = xb::area(n);
    a.appendBlank();
    a.put("COMPTE", xb::Value::text("TK"));
    a.put("NUMERO", xb::Value::number(12, 6, 0));
    a.put("DESC_PAGO", xb::Value::text(" \"A"));
    a.put("IMP_PAGO", xb::Value::number(-5, 14, 2));
    a.put("OBS", xb::Value::text("x "));
    a.close();
  }
  pel2tro2::Run r = run();
  pel2tro2::A_TXT(r);
  EXPECT_EQ(file("trova_6.txt"), "0,\"TK\",12,,0,\"\",\" \"A\",-5.00,\"\",\"\",\"\",\"x\"\r\n\x1A");
  EXPECT_EQ(file("trova_1.txt"), "");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "trova_7.txt"));
}

// The program as a scheduler runs it: no terminal, output to a file.
TEST_F(Driver, WithoutTerminal) {
  suite();
  xb::closeAll();
  const std::string base = "cd '" + dir_.string() + "' && timeout 60 " TOLVO_BIN;
  const std::string d1 = xb::dtos(yesterday_ - 3), d2 = xb::dtos(yesterday_);
  int rc = std::system((base + " '' " + d1 + " " + d2 + " </dev/null >out.txt 2>err.txt").c_str());
  EXPECT_EQ(rc, 0);
  const std::string out = file("out.txt");
  EXPECT_NE(out.find("Aguarde por Favor..."), std::string::npos) << out;
  EXPECT_NE(out.find("Listo!"), std::string::npos) << out;
  EXPECT_NE(file("trova_1.txt"), "");

  // Without dates nobody can answer the form: a clear message, no wait, no file touched.
  std::filesystem::remove(dir_ / "trova_1.txt");
  rc = std::system((base + " </dev/null >out.txt 2>err.txt").c_str());
  EXPECT_NE(rc, 0);
  EXPECT_NE(file("err.txt").find("AAAAMMDD"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "trova_1.txt"));
}

}  // namespace
}  // namespace exporttest

namespace exporttest {
namespace {

// The Z report is made with the run's other outputs. A stop that arrives while its new copy
// is written ends the run at its next safe point, without "Listo!" and with nothing of the
// run put in place.
TEST_F(Driver, AStopWhileTheZReportIsMadeLeavesNothingInPlace) {
  suite();
  // The stop comes as the Z report's new copy is created.
  auto faulty = std::make_shared<xb::sys::FaultyFiles>();
  faulty->inject({xb::sys::FileOp::CreateNew, "ajuste_z.txt", 1, 0, [] {
                    xb::requestStop(SIGTERM);
                    return 0;
                  }});
  xb::platform().setFiles(faulty);
  try {
    pel2tro2::MAIN(std::string(), xb::dtos(yesterday_ - 3), xb::dtos(yesterday_), std::nullopt);
    ADD_FAILURE() << "the run ended as if nothing had come";
  } catch (const xb::StopRequest& stop) {
    EXPECT_EQ(stop.status, 128 + SIGTERM);
  }
  xb::platform().setFiles(std::shared_ptr<xb::sys::Files>(std::shared_ptr<void>(), &xb::sys::systemFiles()));
  EXPECT_EQ(faulty->struck(), 1);
  xb::clearStop();
  EXPECT_EQ(xb::console().screenText().find("Listo!"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ajuste_z.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "trova_0.txt"));
}

// kill -9 while the text copies are written: the earlier copies stay, whole; the next run
// removes the temporary the killed one left and replaces them.
TEST_F(Driver, KilledWhileWritingLeavesTheEarlierCopies) {
  suite();
  xb::closeAll();
  for (int i = 0; i <= 7; ++i) std::ofstream("trova_" + std::to_string(i) + ".txt") << "earlier";
  const std::string d1 = xb::dtos(yesterday_ - 3), d2 = xb::dtos(yesterday_);
  int writing[2], never[2];
  ASSERT_EQ(pipe(writing), 0);
  ASSERT_EQ(pipe(never), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Says when trova_6.txt is half made, then waits for what never comes.
    auto faulty = std::make_shared<xb::sys::FaultyFiles>();
    faulty->inject({xb::sys::FileOp::Write, "trova_6.txt", 1, 0, [&] {
                      char c = 'w';
                      if (::write(writing[1], &c, 1) != 1 || ::read(never[0], &c, 1) < 0) _exit(3);
                      return 0;
                    }});
    xb::platform().setFiles(faulty);
    pel2tro2::MAIN(std::string(), d1, d2, std::nullopt);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(writing[0], &c, 1), 1);
  kill(child, SIGKILL);
  int raw = 0;
  waitpid(child, &raw, 0);
  for (int fd : {writing[0], writing[1], never[0], never[1]}) ::close(fd);
  for (int i = 0; i <= 7; ++i) EXPECT_EQ(file("trova_" + std::to_string(i) + ".txt"), "earlier") << i;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "trova_6.txt.xbnew"));

  EXPECT_EQ(pel2tro2::MAIN(std::string(), d1, d2, std::nullopt), 0);
  xb::closeAll();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "trova_6.txt.xbnew"));
  EXPECT_NE(file("trova_6.txt"), "earlier");
}

}  // namespace
}  // namespace exporttest
