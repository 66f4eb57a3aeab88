// A whole pharmacy directory through both programs: the generator builds it, the
// equivalence-table program fills trova__x, the codes are typed in, and an export run with
// the template present writes the purchase book and the five Kestrum files. A second run
// with one code lacking its Kestrum code stops in the translation and keeps what the first
// run wrote.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "pel2tro2/pel2tro2.h"
#include "tests/export_workdir/workdir.h"
#include "tolvo/base/bind/platform.h"
#include "trova__x/trova.h"
#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace workdirtest {
namespace {

// The generator's tiny directory holds six days of business ending yesterday.
constexpr int kDays = 6;

class Pipeline : public WorkDir {
 protected:
  void SetUp() override {
    WorkDir::SetUp();
    fe1 = xb::today() - kDays;
    fe2 = xb::today() - 1;
    const std::string cmd = std::string(MKSUITE_EXE) + " " + dir.string() + " --seed 11 --size tiny > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    writeFile("kstrcmpo.xls", "template");
  }

  static void writeFile(const std::string& name, const std::string& bytes) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // The accountant's work in the browse: a code on every row, and the cheque row that the
  // program never adds.
  void typeCodes() {
    const int n = xb::useArea("trova__x", "EQ", false);
    xb::WorkArea& eq = xb::area(n);
    for (eq.goTop(); !eq.eof(); eq.skip())
      eq.put("ID_KESTRUM", xb::Value::text("K-" + eq.get("ID_TIPO").str + "-" +
                                           xb::rtrim(eq.get("ID_PELAGO").str)));
    eq.appendBlank();
    eq.put("ID_TIPO", xb::Value::text("H"));
    eq.put("ID_PELAGO", xb::Value::text("CHEQ"));
    eq.put("DESCRIP", xb::Value::text("CHEQUES"));
    eq.put("ID_KESTRUM", xb::Value::text("K-H-CHEQ"));
    eq.close();
  }

  void exportRun() {
    pel2tro2::MAIN(std::string(), xb::dtos(fe1), xb::dtos(fe2), std::nullopt);
  }

  std::string name(const char* prefix) { return std::string(prefix) + "05_" + xb::dtos(fe1) + ".txt"; }

  // Dates become their distance from the start of the range, so the expectation holds on
  // any day the test runs.
  std::string normalised(const std::string& text) {
    static const std::regex date(R"((\d\d)/(\d\d)/(\d\d\d\d))");
    std::string out;
    auto it = std::sregex_iterator(text.begin(), text.end(), date);
    std::size_t last = 0;
    for (; it != std::sregex_iterator(); ++it) {
      const auto& m = *it;
      out += text.substr(last, static_cast<std::size_t>(m.position()) - last);
      const int32_t jd = xb::julianFromYmd(std::stoi(m[3]), std::stoi(m[2]), std::stoi(m[1]));
      out += "<FE1" + std::string(jd >= fe1 ? "+" : "") + std::to_string(jd - fe1) + ">";
      last = static_cast<std::size_t>(m.position() + m.length());
    }
    return out + text.substr(last);
  }

  int32_t fe1 = 0, fe2 = 0;
};

constexpr const char* kPrefixes[] = {"rendi_ca_tr", "rendi_de_tr", "valre_in_tr", "tarje_in_tr",
                                     "ctact_in_tr"};

TEST_F(Pipeline, FillTypeCodesExportAndStopOnAMissingCode) {
  trova::MAIN(std::nullopt);
  xb::closeAll();
  typeCodes();

  exportRun();
  xb::closeAll();
  // In a run the converter works on the temporaries of the run's outputs.
  EXPECT_EQ(rec->commands, std::vector<std::string>{"plancon kstrcmp kstrcmpo rep_compras_zun .xbnew"});
  expectGolden("kestrum", "pipeline_kstrcmp.txt", normalised(read("kstrcmp.txt")));
  for (const char* p : kPrefixes)
    expectGolden("kestrum", std::string("pipeline_") + p + ".txt", normalised(read(name(p))));
  const std::string valre = read(name("valre_in_tr"));
  ASSERT_FALSE(valre.empty());

  // The first payment total is an insurer's share; its row loses the Kestrum code.
  std::string code;
  {
    const int n = xb::useArea("trova_6", "T6", true);
    code = xb::area(n).get("DESC_PAGO").str;
    xb::area(n).close();
  }
  ASSERT_EQ(code.size(), 4u);
  {
    const int n = xb::useArea("trova__x", "EQ", false);
    for (xb::area(n).goTop(); !xb::area(n).eof(); xb::area(n).skip())
      if (xb::area(n).get("ID_PELAGO").str.rfind(code, 0) == 0)
        xb::area(n).put("ID_KESTRUM", xb::Value::text(""));
    xb::area(n).close();
  }
  writeFile(name("rendi_ca_tr"), "earlier run\r\n");
  std::string box;
  screen->onIdle = [&]() -> std::optional<int> {
    const std::string cells = xb::console().screenStr(0, 0);
    for (std::size_t i = 0; i < cells.size(); i += 2) box += cells[i];
    return 13;
  };
  EXPECT_THROW(exportRun(), tolvo::plat::ProgramEnd);
  EXPECT_NE(box.find(code + " No Tiene equivalente"), std::string::npos) << box;
  // The files are replaced together or not at all: those made before the stop were never put
  // in place, and none of their temporaries is left.
  EXPECT_EQ(read(name("rendi_ca_tr")), "earlier run\r\n");
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_NE(e.path().extension(), ".xbnew") << e.path();
  EXPECT_EQ(read(name("valre_in_tr")), valre);         // the earlier run's file stays
  EXPECT_NE(screen->console.find(xb::cp850("No se genera inforamación!!!")), std::string::npos);
  EXPECT_EQ(screen->console.find("Listo!", screen->console.find("No se genera")), std::string::npos);
}

}  // namespace
}  // namespace workdirtest

namespace workdirtest {
namespace {

// The export program itself, as a scheduler starts it: the converter is found on PATH
// through the command interpreter and the run ends normally with every file written.
TEST(ExportProgram, RunsTheConverterThroughTheInterpreter) {
  char tmpl[] = "/tmp/workdir_prog_XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  const std::string mk = std::string(MKSUITE_EXE) + " " + dir.string() + " --seed 4 --kestrum > /dev/null";
  ASSERT_EQ(std::system(mk.c_str()), 0);
  std::filesystem::create_directory(dir / "bin");
  {
    std::ofstream s(dir / "bin" / "plancon");
    s << "#!/bin/sh\necho \"$@\" >> plancon.calls\n";
  }
  std::filesystem::permissions(dir / "bin" / "plancon", std::filesystem::perms::owner_all);
  const int32_t fe1 = xb::today() - kDays, fe2 = xb::today() - 1;
  const std::string cmd = "cd " + dir.string() + " && env -u COMSPEC PATH=" + (dir / "bin").string() +
                          ":$PATH " + TOLVO_EXE + " '' " + xb::dtos(fe1) + " " + xb::dtos(fe2) +
                          " < /dev/null > out.txt 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << WorkDir::read((dir / "out.txt").string());
  EXPECT_EQ(WorkDir::read((dir / "plancon.calls").string()), "kstrcmp kstrcmpo rep_compras_zun .xbnew\n");
  EXPECT_NE(WorkDir::read((dir / "out.txt").string()).find("Armando planilla para ZUN..."), std::string::npos);
  auto file = [&](const char* prefix) {
    return (dir / (std::string(prefix) + "05_" + xb::dtos(fe1) + ".txt")).string();
  };
  for (const char* p : kPrefixes) {
    const std::string f = WorkDir::read(file(p));
    ASSERT_GE(f.size(), 5u) << p;
    EXPECT_EQ(f.substr(f.size() - 5), "FIN\r\n") << p;
  }

  // Unattended, a code without equivalent ends the run after the box (the wait for a key
  // that cannot come returns at once) with status 1: no Kestrum file is replaced, since they
  // go in place only together, and no closing message is printed.
  for (const char* p : kPrefixes) std::filesystem::remove(file(p));
  {
    // Without --kestrum the generator leaves insurers without codes.
    char keep[] = "/tmp/workdir_keep_XXXXXX";
    const std::filesystem::path other = mkdtemp(keep);
    const std::string mk2 = std::string(MKSUITE_EXE) + " " + other.string() + " --seed 4 > /dev/null";
    ASSERT_EQ(std::system(mk2.c_str()), 0);
    std::filesystem::copy_file(other / "trova__x.dbf", dir / "trova__x.dbf",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(other);
  }
  // Nothing of the run was put in place: the status says so.
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << WorkDir::read((dir / "out.txt").string());
  const std::string out = WorkDir::read((dir / "out.txt").string());
  EXPECT_NE(out.find(xb::utf8FromCp850(xb::cp850("No se genera inforamación!!!"))), std::string::npos) << out;
  EXPECT_EQ(out.find("Listo!"), std::string::npos) << out;
  for (const char* p : kPrefixes) EXPECT_FALSE(std::filesystem::exists(file(p))) << p;
  std::filesystem::remove_all(dir);
}

// A scheduled run whose converter is missing, or fails, must not announce a spreadsheet, nor
// leave the one an earlier period made, which a transfer job would ship as this one. The run
// writes every other file and ends with a status the scheduler sees.
TEST(ExportProgram, MissingOrFailingConverterIsNotAnnounced) {
  char tmpl[] = "/tmp/workdir_noconv_XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  const std::string mk = std::string(MKSUITE_EXE) + " " + dir.string() + " --seed 4 --kestrum > /dev/null";
  ASSERT_EQ(std::system(mk.c_str()), 0);
  std::filesystem::create_directory(dir / "bin");
  {
    std::ofstream s(dir / "bin" / "plancon");
    s << "#!/bin/sh\necho 'plancon: cannot write rep_compras_zun.xls' >&2\nexit 1\n";
  }
  std::filesystem::permissions(dir / "bin" / "plancon", std::filesystem::perms::owner_all);
  const int32_t fe1 = xb::today() - kDays, fe2 = xb::today() - 1;
  struct Case { const char* path; const char* reason; };
  for (const Case& c : {Case{"/usr/bin:/bin", "no se encuentra plancon"},
                        Case{"BIN:/usr/bin:/bin", "plancon termino con error 1"}}) {
    std::string path = c.path;
    if (path.rfind("BIN", 0) == 0) path = (dir / "bin").string() + path.substr(3);
    {
      std::ofstream old(dir / "rep_compras_zun.xls");
      old << "an earlier period";
    }
    std::filesystem::remove(dir / "trova_3.txt");
    std::filesystem::remove(dir / ("tarje_in_tr05_" + xb::dtos(fe1) + ".txt"));
    const std::string cmd = "cd " + dir.string() + " && env -u COMSPEC PATH=" + path + " " + TOLVO_EXE +
                            " '' " + xb::dtos(fe1) + " " + xb::dtos(fe2) + " < /dev/null > out.txt 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string out = WorkDir::read((dir / "out.txt").string());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << out;
    EXPECT_EQ(out.find("Planilla Creada"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("Planilla NO creada: rep_compras_zun.xls (") + c.reason + ")"),
              std::string::npos) << out;
    EXPECT_EQ(out.find("Listo!"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir / "rep_compras_zun.xls"));
    EXPECT_TRUE(std::filesystem::exists(dir / "trova_3.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir / ("tarje_in_tr05_" + xb::dtos(fe1) + ".txt")));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace workdirtest
