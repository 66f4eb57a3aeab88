// Printer and alternate files: console lines, device output to the printer, ADDITIVE, the
// end-of-file byte, and the spool when no file is named.
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <vector>

#include "fixture.h"
#include "tsv.h"
#include "xbase/platform/platform.h"

using namespace xb;
namespace fs = std::filesystem;

namespace {

class PrinterTest : public xbtest::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    std::string tmpl = (fs::temp_directory_path() / "xbprn-test-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    old = fs::current_path();
    fs::current_path(dir);
    // Spool jobs are made in the temporary folder: this test's own.
    if (const char* t = std::getenv("TMPDIR")) oldTmp = t;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  void TearDown() override {
    ConsoleTest::TearDown();
    if (oldTmp) setenv("TMPDIR", oldTmp->c_str(), 1);
    else unsetenv("TMPDIR");
    fs::current_path(old);
    fs::remove_all(dir);
  }
  std::optional<std::string> oldTmp;
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The vectors were written by a build whose newline is LF; our newline is SET EOL.
  static std::string withEol(std::string s, const std::string& eol) {
    std::string out;
    for (char c : s) out += c == '\n' ? eol : std::string(1, c);
    return out;
  }
  std::string printerRun(int run, const std::string& start) {
    static const auto rows = xbtest::readTsv("printer.tsv");
    for (const auto& r : rows)
      if (r.at("run") == std::to_string(run) && r.at("statements").rfind(start, 0) == 0)
        return xbtest::unescape(r.at("file_bytes"));
    throw std::runtime_error("no printer row");
  }
  fs::path dir, old;
};

// SET PRINTER TO prn1.txt ADDITIVE; SET PRINTER ON; SET CONSOLE OFF; ? 'line', n; ?? 'X';
// ? 1.5 - 1; SET PRINTER OFF; SET CONSOLE ON; SET PRINTER TO
void printerPass(Console& c, int n) {
  c.setPrinterFile("prn1.txt", true);
  c.setPrinter(true);
  c.setConsole(false);
  c.qout({Value::text("line"), Value::integer(n)});
  c.qqout("X");
  c.qout({Value::decimal(0.5, 1)});
  c.setPrinter(false);
  c.setConsole(true);
  c.setPrinterFile({});
}

TEST_F(PrinterTest, ConsoleLinesIntoAnAdditivePrinterFile) {
  for (const std::string eol : {"\n", "\r\n"}) {
    SCOPED_TRACE(eol.size());
    fs::remove("prn1.txt");
    rt().set.eol = eol;
    printerPass(con(), 1);
    EXPECT_EQ(slurp("prn1.txt"), withEol(printerRun(1, "SET PRINTER TO prn1.txt"), eol));
    printerPass(con(), 2);
    EXPECT_EQ(slurp("prn1.txt"), withEol(printerRun(2, "SET PRINTER TO prn1.txt"), eol));
  }
  EXPECT_EQ(con().screen().rowText(1, 0, 3), "    ");  // the console was off
}

// SET PRINTER TO file; SET DEVICE TO PRINTER; @ row,col SAY text ...; SET DEVICE TO
// SCREEN; SET PRINTER TO. A row of -1 stands for PROW()+1.
void devicePass(Console& c, const char* file, std::initializer_list<std::tuple<int, int, const char*>> says) {
  c.setPrinterFile(file);
  c.setDevice(term::Device::Printer);
  for (auto [r, col, text] : says) c.say(r < 0 ? c.prow() + 1 : r, col, text);
  c.setDevice(term::Device::Screen);
  c.setPrinterFile({});
}

TEST_F(PrinterTest, DeviceOutputMovesThePrinterHead) {
  rt().set.eol = "\n";
  // printer-device.tsv: a fresh program
  devicePass(con(), "prn3",
             {{1, 0, "r1"}, {1, 5, "c5"}, {1, 2, "c2"}, {3, 2, "r3"}, {-1, 0, "next"}, {2, 0, "back"}});
  auto rows = xbtest::readTsv("printer-device.tsv");
  EXPECT_EQ(slurp("prn3.prn"), xbtest::unescape(rows.at(0).at("file_bytes")));
  EXPECT_EQ(con().screen().rowText(1, 0, 5), "      ");  // nothing on the screen

  // printer.tsv prn2: the same program after the prn1 passes; the head position persists
  // across SET PRINTER TO.
  devicePass(con(), "prn2", {{1, 0, "r1"}, {1, 5, "c5"}, {3, 2, "r3"}, {-1, 0, "next"}, {2, 0, "back"}});
  EXPECT_EQ(slurp("prn2.prn"), printerRun(1, "SET PRINTER TO prn2"));
}

TEST_F(PrinterTest, AlternateFileEndsWithEofAndAdditiveOverwritesIt) {
  rt().set.eol = "\n";
  auto pass = [&] {
    con().setAlternateFile("alt1.txt", true);
    con().setAlternate(true);
    con().setConsole(false);
    con().qout("alt");
    con().qqout({Value::integer(2)});
    con().setAlternate(false);
    con().setConsole(true);
    con().setAlternateFile({});
  };
  pass();
  EXPECT_EQ(slurp("alt1.txt"), printerRun(1, "SET ALTERNATE TO alt1.txt"));
  pass();
  EXPECT_EQ(slurp("alt1.txt"), "\nalt         2\nalt         2\x1A");
  // Without ADDITIVE the file starts again; ".txt" is added to a bare name.
  con().setAlternateFile("alt1");
  con().setAlternateFile({});
  EXPECT_EQ(slurp("alt1.txt"), "\x1A");
}

TEST_F(PrinterTest, ConsoleAndPrinterTogether) {
  rt().set.eol = "\r\n";
  con().setPrinterFile("both");
  con().setPrinter(true);
  con().qout("dos");
  con().setPrinterFile({});
  EXPECT_EQ(slurp("both.prn"), "\r\ndos");
  EXPECT_EQ(con().screen().rowText(1, 0, 2), "dos");
}

// The spool jobs waiting in the temporary folder.
std::vector<fs::path> jobFiles() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
    if (e.path().filename().string().rfind("xbprn-", 0) == 0 && e.path().extension() == ".prn")
      out.push_back(e.path());
  return out;
}

TEST_F(PrinterTest, WithoutAFileEachPrintIsAJobHandedWhenTheDeviceIsBackOnTheScreen) {
  auto rec = platform().useRecorder();
  const auto before = jobFiles();
  con().setPrinterFile("LPT1");
  con().setDevice(term::Device::Printer);
  con().say(0, 3, "ticket");
  // The job file is ours alone, under a name no other program could have foreseen.
  auto during = jobFiles();
  ASSERT_EQ(during.size(), before.size() + 1);
  for (const auto& f : during) EXPECT_NE(f.filename(), "xbprn-" + std::to_string(::getpid()) + ".prn");
  con().eject();
  con().setDevice(term::Device::Screen);
  // Handed at once, not when the program ends; the file is gone.
  ASSERT_EQ(rec->printed.size(), 1u);
  EXPECT_EQ(rec->printed[0], "   ticket\x0C\x0D");
  EXPECT_EQ(jobFiles().size(), before.size());
  EXPECT_EQ(con().prow(), 0);

  // The panel's print: device to the printer, lines, back to the screen: a second job.
  con().setDevice(term::Device::Printer);
  con().say(con().prow() + 1, 0, "fila 11");
  con().setDevice(term::Device::Screen);
  ASSERT_EQ(rec->printed.size(), 2u);
  EXPECT_EQ(rec->printed[1], rt().set.eol + "fila 11");

  // Console lines with SET PRINTER ON: the job goes with SET PRINTER OFF, and not while
  // the device still prints.
  con().setDevice(term::Device::Printer);
  con().setPrinter(true);
  con().qout("uno");
  con().setPrinter(false);
  EXPECT_EQ(rec->printed.size(), 2u);
  con().setDevice(term::Device::Screen);
  ASSERT_EQ(rec->printed.size(), 3u);
  con().setPrinter(true);
  con().qout("dos");
  con().setPrinter(false);
  ASSERT_EQ(rec->printed.size(), 4u);
  EXPECT_EQ(rec->printed[3], rt().set.eol + "dos");
  con().setPrinterFile({});
  EXPECT_EQ(rec->printed.size(), 4u);
}

TEST_F(PrinterTest, ASpoolThatRefusesTheJobIsReportedAndTheJobKept) {
  auto rec = platform().useRecorder();
  rec->printResult = false;
  con().setDevice(term::Device::Printer);
  con().say(0, 0, "receta");
  try {
    con().setDevice(term::Device::Screen);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.genCode, eg::Print);
    ASSERT_FALSE(e.fileName.empty());
    EXPECT_EQ(slurp(e.fileName), "receta");
    fs::remove(e.fileName);
  }
  EXPECT_EQ(con().device(), term::Device::Screen);
  // The next print is a job of its own.
  rec->printResult = true;
  con().setDevice(term::Device::Printer);
  con().say(0, 0, "otra");
  con().setDevice(term::Device::Screen);
  ASSERT_EQ(rec->printed.size(), 2u);
  EXPECT_EQ(rec->printed[1], "\rotra");  // the head stayed where the lost job left it
}

TEST_F(PrinterTest, RunHandsTheCommandToTheInterpreter) {
  auto rec = platform().useRecorder();
  rec->exitCodes = {4};
  con().say(3, 3, "kept");
  EXPECT_EQ(con().run("7z x ALT.ZIP"), 4);
  EXPECT_EQ(rec->commands, std::vector<std::string>{"7z x ALT.ZIP"});
  EXPECT_EQ(con().screen().rowText(3, 3, 6), "kept");
}

TEST_F(PrinterTest, AFileThatCannotBeCreatedIsAnError) {
  try {
    con().setPrinterFile("no/such/dir/out.prn");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.fileName, "no/such/dir/out.prn");
    EXPECT_EQ(e.genCode, eg::Create);
  }
  EXPECT_THROW(con().setAlternateFile("no/such/dir/alt"), Error);
  // A drive that no setting maps is no folder of this machine (nor its root).
  unsetenv("XB_DRIVE_Q");
  try {
    con().setPrinterFile("Q:\\LISTADO");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.fileName, "Q:\\LISTADO.prn");
  }
}

// Printer and alternate files are never written through a link planted under their names
// (ADDITIVE or not), and a write that fails is told when the file is closed, naming it.
TEST_F(PrinterTest, OutputFilesRefuseLinksAndTellAFailedWrite) {
  std::ofstream("canary", std::ios::binary) << "canary";
  fs::create_symlink(dir / "canary", "linked.prn");
  fs::create_symlink(dir / "canary", "linked.txt");
  fs::create_hard_link("canary", "second.txt");
  for (bool additive : {false, true}) {
    EXPECT_THROW(con().setPrinterFile("linked.prn", additive), Error);
    EXPECT_THROW(con().setAlternateFile("linked", additive), Error);
    EXPECT_THROW(con().setAlternateFile("second", additive), Error);
  }
  EXPECT_EQ(slurp("canary"), "canary");

  auto faulty = std::make_shared<sys::FaultyFiles>();
  faulty->inject({sys::FileOp::Write, "alt2.txt", 1, 28});
  platform().setFiles(faulty);
  con().setAlternateFile("alt2");
  con().setAlternate(true);
  con().qout("lost");
  con().setAlternate(false);
  try {
    con().setAlternateFile({});
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.fileName, "alt2.txt");
    EXPECT_EQ(e.osCode, 28);
  }
  platform().setFiles(std::shared_ptr<sys::Files>(std::shared_ptr<void>(), &sys::systemFiles()));
  EXPECT_EQ(faulty->struck(), 1);
}

TEST_F(PrinterTest, FilesUnderTheDataRoot) {
  fs::create_directories(dir / "plg" / "Listados");
  const char* old = std::getenv("PLG_ROOT");
  std::optional<std::string> keep = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("PLG_ROOT", (dir / "plg").c_str(), 1);
  con().setPrinterFile("\\PLG\\LISTADOS\\stock");
  con().setPrinter(true);
  con().qqout("x");
  con().setPrinter(false);
  con().setPrinterFile({});
  con().setAlternateFile("\\plg\\listados\\eco");
  con().setAlternateFile({});
  if (keep) setenv("PLG_ROOT", keep->c_str(), 1);
  else unsetenv("PLG_ROOT");
  EXPECT_EQ(slurp(dir / "plg" / "Listados" / "stock.prn"), "x");
  EXPECT_EQ(slurp(dir / "plg" / "Listados" / "eco.txt"), "\x1A");
}

}  // namespace
