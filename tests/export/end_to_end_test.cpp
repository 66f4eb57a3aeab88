// Whole runs of the program on a generated pharmacy, one per client variant, against the
// outputs checked by hand once (tests/data/export/<variant>/). Dates in the outputs are
// written relative to the day of the run ("{D-3}"), since the generated sales and Z
// closures are dated back from today. Set EXPORT_UPDATE_GOLDEN=1 to rewrite them.
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

#include "tests/export/fixture.h"
#include "tests/export/program_run.h"
#include "tests/support/bag_patch.h"
#include "tests/support/second_process.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/table/run_lock.h"
#include "xbase/table/workarea.h"

namespace exporttest {
namespace {


// Replaces every date near today (yyyymmdd or dd/mm/yyyy) by its distance from today.
std::string relativo(const std::string& s, int32_t hoy) {
  static const std::regex fecha(R"((\d{2})/(\d{2})/(\d{4})|\b(\d{4})(\d{2})(\d{2})\b)");
  std::string out;
  auto begin = std::sregex_iterator(s.begin(), s.end(), fecha);
  std::size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    int32_t jd = m[1].matched ? xb::julianFromYmd(std::stoi(m[3]), std::stoi(m[2]), std::stoi(m[1]))
                              : xb::julianFromYmd(std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]));
    out += s.substr(last, static_cast<std::size_t>(m.position()) - last);
    // Dates of the delimited copies stand unquoted between commas; eight digits inside a
    // quoted text (a document number, a CUIT) are not a date.
    const std::size_t at = static_cast<std::size_t>(m.position()), end = at + static_cast<std::size_t>(m.length());
    const bool enTexto = !m[1].matched && ((at > 0 && (s[at - 1] == '"' || s[at - 1] == '-')) ||
                                           (end < s.size() && (s[end] == '"' || s[end] == '-')));
    if (!enTexto && jd != 0 && jd > hoy - 800 && jd < hoy + 800)
      out += (m[1].matched ? "{d" : "{D") + std::to_string(jd - hoy) + "}";
    else
      out += m.str();
    last = static_cast<std::size_t>(m.position() + m.length());
  }
  return out + s.substr(last);
}

struct Variant {
  const char* name;
  const char* arg;
};

class EndToEnd : public ::testing::TestWithParam<Variant> {};

TEST_P(EndToEnd, TinyPharmacyMatchesTheCheckedOutputs) {
  const Variant v = GetParam();
  const auto dir = std::filesystem::temp_directory_path() / (std::string("export_e2e_") + v.name + "_" + std::to_string(getpid()));
  const int32_t hoy = xb::today();
  const std::string d1 = xb::dtos(hoy - 7), d2 = xb::dtos(hoy - 1);
  ASSERT_EQ(makePharmacy(dir, "--size tiny --seed 7"), 0);
  const std::string cmd = "cd '" + dir.string() + "' && timeout 60 " TOLVO_BIN " '" + v.arg + "' " + d1 + " " + d2 +
                          " </dev/null >console.txt 2>errors.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << contents(dir / "errors.txt");

  const auto golden = std::filesystem::path(XB_TEST_DATA) / "export" / v.name;
  const bool update = std::getenv("EXPORT_UPDATE_GOLDEN") != nullptr;
  for (const char* f : {"trova_0.txt", "trova_1.txt", "trova_2.txt", "trova_6.txt", "ajuste_z.txt", "console.txt"}) {
    SCOPED_TRACE(f);
    const std::string got = relativo(contents(dir / f), hoy);
    if (update) {
      std::filesystem::create_directories(golden);
      std::ofstream(golden / f, std::ios::binary) << got;
      continue;
    }
    EXPECT_EQ(got, contents(golden / f));
  }
  std::filesystem::remove_all(dir);
}

// Tests, the demo and the benchmark rely on mksuite giving the same pharmacy for the same
// seed and size on the same day, and another one for another seed.
TEST(Mksuite, SameSeedSameData) {
  const auto base = std::filesystem::temp_directory_path() / ("export_mksuite_seed_" + std::to_string(getpid()));
  std::filesystem::remove_all(base);
  for (const char* run : {"a 5", "b 5", "c 6"}) {
    const std::string name(run, 1), seed(run + 2);
    ASSERT_EQ(makePharmacy(base / name, "--size small --seed " + seed), 0);
  }
  for (const char* f : {"compenca.dbf", "compitem.dbf", "pagos.dbf", "log_zeta.dbf", "reg_afi.dbf"}) {
    SCOPED_TRACE(f);
    const std::string a = contents(base / "a" / f);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, contents(base / "b" / f));
    EXPECT_NE(a, contents(base / "c" / f));
  }
  std::filesystem::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(Variants, EndToEnd,
                         ::testing::Values(Variant{"standard", ""}, Variant{"zorafe", "ZORAFE"},
                                           Variant{"melkano", "melkano"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace exporttest

namespace exporttest {
namespace {


class ExportProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("export_prog_" + std::to_string(getpid()));
    ASSERT_EQ(makePharmacy(dir_, mksuiteArgs()), 0);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  virtual std::string mksuiteArgs() const { return "--size tiny --seed 7"; }
  // tolvo ARGS in the folder, without a terminal; its status.
  int tolvo(const std::string& args, const std::string& out = "console.txt") {
    const std::string cmd = "cd '" + dir_.string() + "' && timeout 120 " TOLVO_BIN " " + args +
                            " </dev/null >" + out + " 2>errors.txt";
    return statusOf(std::system(cmd.c_str()));
  }
  std::filesystem::path dir_;
};

// The folder's files as they stand: name -> time of the last write.
std::map<std::string, std::filesystem::file_time_type> writeTimes(const std::filesystem::path& dir) {
  std::map<std::string, std::filesystem::file_time_type> times;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) times[e.path().filename().string()] = e.last_write_time();
  return times;
}

// A command line that does not spell the period (two real days, the start not after the
// end) is refused before anything is written: status 2, the argument named, every file of
// the folder as it was, not even rewritten with the same bytes.
TEST_F(ExportProgram, BadDatesAreRefusedBeforeAnythingIsWritten) {
  const int32_t hoy = xb::today();
  ASSERT_EQ(tolvo("'' " + xb::dtos(hoy - 2) + " " + xb::dtos(hoy - 1)), 0) << contents(dir_ / "errors.txt");
  std::filesystem::remove(dir_ / "errors.txt");
  struct Case { const char* args; const char* named; };
  const Case cases[] = {
      {"'' 20260231 20260305", "\"20260231\""},
      {"'' abc xyz", "\"abc\""},
      {"'' 2026-11-16 2026-12-15", "\"2026-11-16\""},
      {"'' 20261215 20261116", "\"20261116\""},        // end before the start
      {"'' 20261116 20261315", "\"20261315\""},
      {"20261116 20261215", "\"20261116\""},           // the empty variant forgotten
      {"'' 20250101", "falta la fecha final"},
      {"'' 20250101 ''", "falta la fecha final"},
      {"'' '' ''", "falta la fecha inicial"},
      {"'' '' 20261215", "falta la fecha inicial"},
      {"'' ''", "falta la fecha inicial"},
      {"20261117 20261216 x x", "\"20261117\""},   // the yesterday form, the variant forgotten
      {"", "sin terminal"},                            // no terminal to ask for the period
      {"zorafe", "sin terminal"},
  };
  const auto before = folder(dir_);
  const auto written = writeTimes(dir_);
  ASSERT_TRUE(before.count("trova_1.txt"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(tolvo(c.args, "/dev/null"), 2);
    const std::string err = contents(dir_ / "errors.txt");
    EXPECT_NE(err.find(c.named), std::string::npos) << err;
    std::filesystem::remove(dir_ / "errors.txt");
    EXPECT_TRUE(folder(dir_) == before);
    EXPECT_TRUE(writeTimes(dir_) == written);
  }
  // The "yesterday" form keeps its meaning whatever the dates.
  EXPECT_EQ(tolvo("'' abc xyz x"), 0) << contents(dir_ / "errors.txt");
}

// A run with its dates needs no screen: at a terminal the system has no description for (or
// with no TERM at all) it runs, and its console lines end in LF.
TEST_F(ExportProgram, RunsAtATerminalWithoutADescription) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  const int32_t hoy = xb::today();
  const std::string run = std::string(TOLVO_BIN) + " \"\" " + xb::dtos(hoy - 7) + " " + xb::dtos(hoy - 1);
  for (const char* env : {"env TERM=nosuchterm", "env -u TERM"}) {
    SCOPED_TRACE(env);
    // script(1) gives the program a terminal of its own.
    const std::string cmd = "cd '" + dir_.string() + "' && " + env + " script -qec '" + run +
                            "; echo status=$?' /dev/null </dev/null >tty.txt 2>&1";
    std::system(cmd.c_str());
    const std::string out = contents(dir_ / "tty.txt");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    EXPECT_NE(out.find("Listo!"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error opening terminal"), std::string::npos) << out;
  }
  EXPECT_EQ(tolvo("'' " + xb::dtos(hoy - 7) + " " + xb::dtos(hoy - 1)), 0);
  const std::string out = contents(dir_ / "console.txt");
  EXPECT_NE(out.find("\nListo!\n"), std::string::npos) << out;
  EXPECT_EQ(out.find('\r'), std::string::npos);
}

// A table another program holds exclusively stops the run, and the message says which
// one and why, with a non-zero status and no "Listo!".
TEST_F(ExportProgram, ATableHeldElsewhereIsNamedWhenTheRunStops) {
  xbtest::SecondProcess other;
  const std::string producto = (dir_ / "producto").string();
  ASSERT_TRUE(other.hold([&] { return xb::useArea(producto, {}, /*shared=*/false, false) != 0; }));
  const int32_t hoy = xb::today();
  const int status = tolvo("'' " + xb::dtos(hoy - 7) + " " + xb::dtos(hoy - 1));
  other.finish();
  const std::string err = contents(dir_ / "errors.txt");
  EXPECT_NE(status, 0);
  EXPECT_NE(err.find("producto"), std::string::npos) << err;
  EXPECT_NE(err.find("in use by another program"), std::string::npos) << err;
  EXPECT_EQ(err.find("Argument error"), std::string::npos) << err;
  EXPECT_EQ(contents(dir_ / "console.txt").find("Listo!"), std::string::npos);
}

// Console lines that cannot be written (the scheduler's log on a full disk) end the run with
// status 1 and a line on the error output saying so; the files are in place as usual.
TEST_F(ExportProgram, AConsoleThatCannotBeWrittenIsAFailure) {
  const int32_t hoy = xb::today();
  const std::string args = "'' " + xb::dtos(hoy - 7) + " " + xb::dtos(hoy - 1);
  ASSERT_EQ(tolvo(args), 0) << contents(dir_ / "errors.txt");
  const auto once = folder(dir_);
  EXPECT_EQ(tolvo(args, "/dev/full"), 1);
  const std::string err = contents(dir_ / "errors.txt");
  EXPECT_NE(err.find("la salida de la consola no se pudo escribir (No space left on device)"),
            std::string::npos) << err;
  auto twice = folder(dir_);
  for (const auto& [name, bytes] : once) {
    if (name == "errors.txt" || name == "console.txt") continue;
    SCOPED_TRACE(name);
    EXPECT_TRUE(twice[name] == (name == "ajuste_z.txt" ? bytes + bytes : bytes));
  }
}

class ExportProgramLarge : public ExportProgram {
  std::string mksuiteArgs() const override { return "--size small --seed 7"; }
};

// Two runs on one folder: the second is refused before it touches anything (status 3, the
// folder named) while the first holds the folder, and the first writes what it writes alone.
TEST_F(ExportProgramLarge, ASecondRunOnTheFolderIsRefusedAndTheFirstIsUnharmed) {
  const int32_t hoy = xb::today();
  const std::string args = "'' " + xb::dtos(hoy - 40) + " " + xb::dtos(hoy - 1);
  ASSERT_EQ(tolvo(args), 0) << contents(dir_ / "errors.txt");
  const auto alone = folder(dir_);

  // The first run, stopped (SIGSTOP) while it holds the folder. The folder lock is only
  // asked after, never taken, so the asking cannot refuse the first run. A run that got
  // through before the stop reached it is started again.
  const std::string cmd = "cd '" + dir_.string() + "' && exec " TOLVO_BIN " " + args +
                          " </dev/null >first.txt 2>first_err.txt";
  const std::string trova0 = (dir_ / "trova_0.dbf").string();
  pid_t first = -1;
  bool held = false;
  int runsThrough = 0;  // runs that ended before they could be stopped
  for (int attempt = 0; attempt < 5 && !held; ++attempt) {
    first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int raw = 0;
    pid_t ended = 0;
    while (!held && (ended = waitpid(first, &raw, WNOHANG)) == 0) {
      held = xb::RunLock::held(trova0);
      if (!held) usleep(200);
    }
    if (!held) {
      ASSERT_EQ(ended, first);
      ASSERT_EQ(statusOf(raw), 0) << contents(dir_ / "first_err.txt");
      ++runsThrough;
      continue;  // it ran through between two looks
    }
    kill(first, SIGSTOP);
    ASSERT_EQ(waitpid(first, &raw, WUNTRACED), first);
    if (WIFSTOPPED(raw)) held = xb::RunLock::held(trova0);
    else held = false;
    if (!held) {  // it ended before the stop reached it, or let go on its way out
      if (WIFSTOPPED(raw)) {
        kill(first, SIGCONT);
        ASSERT_EQ(waitpid(first, &raw, 0), first);
      }
      ASSERT_EQ(statusOf(raw), 0) << contents(dir_ / "first_err.txt");
      ++runsThrough;
    }
  }
  ASSERT_TRUE(held) << "the first run never held the folder";
  const auto during = folder(dir_);
  EXPECT_EQ(tolvo(args, "second.txt"), 3);
  const std::string err = contents(dir_ / "errors.txt");
  EXPECT_NE(err.find(dir_.string()), std::string::npos) << err;
  EXPECT_EQ(contents(dir_ / "second.txt"), "");
  auto after = folder(dir_);
  after.erase("errors.txt");
  after.erase("second.txt");
  auto was = during;
  was.erase("errors.txt");
  EXPECT_TRUE(after == was) << "the refused run changed the folder";

  kill(first, SIGCONT);
  int raw = 0;
  ASSERT_EQ(waitpid(first, &raw, 0), first);
  EXPECT_EQ(statusOf(raw), 0) << contents(dir_ / "first_err.txt");
  auto end = folder(dir_);
  for (const auto& [name, bytes] : alone) {
    if (name == "errors.txt" || name == "console.txt") continue;
    SCOPED_TRACE(name);
    // The Z report is added to by every run; the refused one added nothing.
    std::string z = bytes + bytes;
    for (int i = 0; i < runsThrough; ++i) z += bytes;
    if (name == "ajuste_z.txt") EXPECT_TRUE(end[name] == z);
    else EXPECT_TRUE(end[name] == bytes);
  }
  EXPECT_EQ(contents(dir_ / "first.txt"), alone.at("console.txt"));
}

// mksuite is on the operator's PATH: it refuses a folder that holds tables unless told
// --force, and bad arguments with its usage.
TEST_F(ExportProgram, MksuiteRefusesAFolderWithTablesAndBadArguments) {
  const auto before = folder(dir_);
  auto mk = [&](const std::string& args) {
    return statusOf(std::system((std::string(MKSUITE_BIN) + " " + args + " >/dev/null 2>'" +
                                 (dir_ / "../mk_err.txt").string() + "'").c_str()));
  };
  const std::string d = "'" + dir_.string() + "'";
  EXPECT_EQ(mk(d), 2);
  EXPECT_NE(contents(dir_ / "../mk_err.txt").find("--force"), std::string::npos);
  EXPECT_TRUE(folder(dir_) == before);
  const auto fresh = std::filesystem::temp_directory_path() / ("mksuite_args_" + std::to_string(getpid()));
  for (const char* bad : {"--seed abc", "--seed 12x", "--seed -1", "--purchases 0", "--purchases x",
                          "--size huge", "--what"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(mk("'" + fresh.string() + "' " + bad), 2);
    EXPECT_NE(contents(dir_ / "../mk_err.txt").find("usage: mksuite"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(fresh));
  }
  EXPECT_EQ(mk(d + " --size tiny --seed 7 --force"), 0);
  EXPECT_TRUE(folder(dir_) == before);  // the same pharmacy again
  std::filesystem::remove(dir_ / "../mk_err.txt");
}

// A bag's key is read from the folder: one that calls a routine of the tools module or a
// built-in that touches files makes the bag damaged. The run stops naming the bag, status 1,
// no "Listo!", and nothing of the text ran.
TEST_F(ExportProgram, ABagKeyThatCallsARoutineStopsTheRunAsADamagedBag) {
  struct Case {
    const char* what;
    const char* key;
  } const cases[] = {
      {"RUN2", R"(iif(run2("touch X"), codigo, codigo))"},
      {"PUTLOGTXT", R"(iif(putlogtxt("X", "y") > 0, codigo, codigo))"},
      {"__COPYFILE", R"(iif(__copyfile("producto.dbf", "X") = nil, codigo, codigo))"},
      {"FERASE", R"(iif(ferase("victim.txt") = 0, codigo, codigo))"},
  };
  const std::string bag = contents(dir_ / "producto.cdx");
  std::ofstream(dir_ / "victim.txt") << "keep me";
  const int32_t hoy = xb::today();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string patched = bag;
    ASSERT_TRUE(xbtest::patchTagTexts(patched, "codigo", c.key, ""));
    std::ofstream(dir_ / "producto.cdx", std::ios::binary | std::ios::trunc) << patched;
    EXPECT_EQ(tolvo("'' " + xb::dtos(hoy - 7) + " " + xb::dtos(hoy - 1)), 1);
    const std::string err = contents(dir_ / "errors.txt");
    EXPECT_NE(err.find("Corruption detected: producto.cdx"), std::string::npos) << err;
    EXPECT_EQ(contents(dir_ / "console.txt").find("Listo!"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "X"));
    EXPECT_EQ(contents(dir_ / "victim.txt"), "keep me");
  }
}

// 4 KB of zeros over the tag headers of compenca.cdx leave a key text that does not compile:
// the bag is damaged, and the run says which one, not a syntax error naming nothing.
TEST_F(ExportProgram, ATagTextThatDoesNotCompileNamesTheDamagedBag) {
  std::string bag = contents(dir_ / "compenca.cdx");
  ASSERT_GT(bag.size(), 2048u);  // the first tag's header reaches past it
  bag.resize(std::max<size_t>(bag.size(), 2048 + 4096));
  bag.replace(2048, 4096, std::string(4096, '\0'));
  std::ofstream(dir_ / "compenca.cdx", std::ios::binary | std::ios::trunc) << bag;
  const int32_t hoy = xb::today();
  EXPECT_EQ(tolvo("'' " + xb::dtos(hoy - 7) + " " + xb::dtos(hoy - 1)), 1);
  const std::string err = contents(dir_ / "errors.txt");
  EXPECT_NE(err.find("Corruption detected: compenca.cdx"), std::string::npos) << err;
  EXPECT_EQ(err.find("Syntax error"), std::string::npos) << err;
}

// Every bag of a generated pharmacy, the Kestrum tables and the export's own working bags
// included, opens with one of the folder's tables: their keys are all stored texts.
class ExportProgramKestrum : public ExportProgram {
  std::string mksuiteArgs() const override { return "--size tiny --seed 7 --kestrum"; }
};

TEST_F(ExportProgramKestrum, EveryBagOfTheFolderOpens) {
  const int32_t hoy = xb::today();
  tolvo("'' " + xb::dtos(hoy - 7) + " " + xb::dtos(hoy - 1));  // its working bags (the converter may be missing)
  std::vector<std::string> tables, bags;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    const std::string ext = xb::upper(e.path().extension().string());
    if (ext == ".DBF") tables.push_back(e.path().string());
    if (ext == ".CDX") bags.push_back(e.path().string());
  }
  ASSERT_GT(bags.size(), 50u);
  xb::resetRuntime();
  for (const std::string& bag : bags) {
    // The tables whose name shares the longest beginning with the bag's are tried first.
    const std::string stem = xb::upper(std::filesystem::path(bag).stem().string());
    auto shared = [&](const std::string& t) {
      const std::string n = xb::upper(std::filesystem::path(t).stem().string());
      size_t k = 0;
      while (k < n.size() && k < stem.size() && n[k] == stem[k]) ++k;
      return k;
    };
    std::stable_sort(tables.begin(), tables.end(),
                     [&](const std::string& a, const std::string& b) { return shared(a) > shared(b); });
    std::string last;
    bool opened = false;
    for (const std::string& t : tables) {
      try {
        xb::useArea(t, {}, /*shared=*/true, /*newArea=*/false, /*readonly=*/true);
        xb::area().ordListAdd(bag);
        opened = xb::area().ordCount() > 0;
      } catch (const xb::Error& e) {
        if (last.empty()) last = e.reportLine();
      }
      xb::closeAll();
      if (opened) break;
    }
    EXPECT_TRUE(opened) << bag << ": " << last;
  }
  xb::resetRuntime();
}

}  // namespace
}  // namespace exporttest

namespace exporttest {
namespace {

// A pharmacy with the Kestrum template, and the converter on the PATH.
class ExportOutputs : public ExportProgram {
 protected:
  std::string mksuiteArgs() const override { return "--size tiny --seed 7 --kestrum"; }
  void SetUp() override {
    ExportProgram::SetUp();
    const int32_t hoy = xb::today();
    args_ = {"", xb::dtos(hoy - 7), xb::dtos(hoy - 1)};
  }
  // tolvo over the period in the folder, without a terminal, its writes limited to LIMIT
  // bytes per file when not 0 (as ulimit -f does); its status.
  int run(rlim_t limit = 0) {
    return runTolvo({.dir = dir_, .args = {args_[0], args_[1], args_[2]},
                     .path = std::filesystem::path(PLANCON_BIN).parent_path().string() + ":/usr/bin:/bin",
                     .fileFault = {}, .fileLimit = limit, .runAs = 0, .writePid = false});
  }
  // What the run says, on the console and in the error report.
  std::string said() { return contents(dir_ / "console.txt") + contents(dir_ / "errors.txt"); }
  // The files a run hands over: every file but the tables, bags and its own console.
  static bool isOutput(const std::string& name) {
    const std::string ext = std::filesystem::path(name).extension().string();
    return ext != ".dbf" && ext != ".cdx" && ext != ".fpt" && ext != ".mem" && name != "console.txt" &&
           name != "errors.txt" && name != "kstrcmpo.xls";
  }
  // A first run, then every output it made stamped "old NAME"; their names.
  std::vector<std::string> stampedOutputs() {
    EXPECT_EQ(run(), 0) << said();
    std::vector<std::string> names;
    for (const auto& [name, bytes] : folder(dir_)) {
      if (!isOutput(name)) continue;
      names.push_back(name);
      std::ofstream(dir_ / name, std::ios::binary) << "old " << name;
    }
    return names;
  }
  std::vector<std::string> temporaries() {
    std::vector<std::string> t;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().extension() == ".xbnew") t.push_back(e.path().filename().string());
    return t;
  }
  std::vector<std::string> args_;
};

// A run that fails leaves the outputs of the run before, whole, says why naming the file,
// and never says "Listo!". Each row plants a folder under one output's name (or a work file
// the run must erase) or limits the size a file may grow to (a full disk).
TEST_F(ExportOutputs, AFailedRunLeavesTheOutputsOfTheRunBefore) {
  const std::string kestrum = "tarje_in_tr05_" + args_[1] + ".txt";
  struct Case {
    const char* where;
    std::string folder;  // a folder planted under this output's name
    rlim_t limit;        // the most bytes a file may hold, 0 for no limit
    int status;
    bool oldSet;  // every output the earlier run's; else every one new but the spreadsheet
    const char* says;
  };
  const Case cases[] = {
      {"a text copy", "trova_5.txt", 0, 1, true, "trova_5.txt (DOS Error 21: is a folder)"},
      {"a Kestrum file", kestrum, 0, 1, true, kestrum.c_str()},
      {"the purchase book", "kstrcmp.txt", 0, 1, true, "kstrcmp.txt"},
      {"the Z report", "ajuste_z.txt", 0, 1, true, "ajuste_z.txt"},
      {"an interface table past the disk", "", 8000, 1, true, "(DOS Error 27: disk full)"},
      {"a work bag that cannot be erased", "trova_7.cdx", 0, 1, true, "trova_7.cdx (DOS Error 21: is a folder)"},
      {"the spreadsheet past the disk", "", 40000, 1, false, "Planilla NO creada: rep_compras_zun.xls"},
  };
  const std::vector<std::string> outputs = stampedOutputs();
  ASSERT_GE(outputs.size(), 15u);  // 8 text copies, 5 Kestrum files, book, spreadsheet
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    for (const std::string& name : outputs) {
      std::filesystem::remove_all(dir_ / name);
      if (name == c.folder) std::filesystem::create_directory(dir_ / name);
      else std::ofstream(dir_ / name, std::ios::binary) << "old " << name;
    }
    if (!c.folder.empty() && !std::filesystem::is_directory(dir_ / c.folder)) {  // not an output
      std::filesystem::remove(dir_ / c.folder);
      std::filesystem::create_directory(dir_ / c.folder);
    }
    EXPECT_EQ(run(c.limit), c.status) << said();
    EXPECT_NE(said().find(c.says), std::string::npos) << said();
    EXPECT_EQ(said().find("Listo!"), std::string::npos) << said();
    EXPECT_TRUE(temporaries().empty());
    for (const std::string& name : outputs) {
      if (name == c.folder) continue;
      SCOPED_TRACE(name);
      const bool old = contents(dir_ / name) == "old " + name;
      if (name == "rep_compras_zun.xls" && !c.oldSet) EXPECT_FALSE(std::filesystem::exists(dir_ / name));
      else EXPECT_EQ(old, c.oldSet);
    }
    if (!c.folder.empty()) std::filesystem::remove_all(dir_ / c.folder);
  }
}

// Outputs are never written through a symbolic link planted under their name: the link is
// replaced, and the file it pointed to is left alone; the Z report, which is added to,
// refuses one and the run fails naming it. A link planted under a temporary's name goes.
TEST_F(ExportOutputs, OutputsAreNeverWrittenThroughALink) {
  const std::filesystem::path outside = dir_.string() + "_outside";
  const std::string kestrum = "rendi_ca_tr05_" + args_[1] + ".txt";
  struct Case {
    std::string name;
    int status;
  };
  const Case cases[] = {{"trova_3.txt", 0}, {kestrum, 0}, {"kstrcmp.txt", 0}, {"rep_compras_zun.xls", 0},
                        {"trova_2.txt.xbnew", 0}, {"ajuste_z.txt", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(outside, std::ios::binary) << "outside";
    std::filesystem::remove(dir_ / c.name);
    std::filesystem::create_symlink(outside, dir_ / c.name);
    EXPECT_EQ(run(), c.status) << said();
    EXPECT_EQ(contents(outside), "outside");
    if (c.status == 0) {
      EXPECT_FALSE(std::filesystem::is_symlink(dir_ / c.name));
      EXPECT_TRUE(temporaries().empty());
    } else {
      EXPECT_NE(contents(dir_ / "errors.txt").find("ajuste_z.txt (DOS Error 40: a symbolic link"), std::string::npos)
          << said();
      EXPECT_EQ(said().find("Listo!"), std::string::npos);
      std::filesystem::remove(dir_ / c.name);
    }
  }
  std::filesystem::remove(outside);

  // A file named in another letter case is the one the suite means: it is replaced there.
  std::filesystem::rename(dir_ / "trova_4.txt", dir_ / "TROVA_4.TXT");
  std::ofstream(dir_ / "TROVA_4.TXT", std::ios::binary) << "old";
  ASSERT_EQ(run(), 0) << said();
  EXPECT_NE(contents(dir_ / "TROVA_4.TXT"), "old");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "trova_4.txt"));
}

// The tables and bags the export makes or empties, and its Z report, are never written
// through a link planted under their names, whatever the link names: a table is refused
// naming it (or, for a hard link to one of the suite's tables, naming whichever of the two
// names the run meets first), with a non-zero status and no "Listo!". A bag is the
// export's own and is erased before it is built, so a link there goes and the run may
// complete. Either way the suite's tables and a file outside the folder stay byte for byte.
// A text output with a second name is refused the same way, and the outputs of the run
// before stay whole.
TEST_F(ExportOutputs, InterfaceTablesAreNeverWrittenThroughALink) {
  ASSERT_EQ(run(), 0) << said();
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string(), ext = e.path().extension().string();
    if (name.rfind("trova_", 0) == 0 && (ext == ".dbf" || ext == ".fpt" || ext == ".cdx")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 11u);
  // Each row starts from the folder the first run left (a refused run may leave its work
  // half done; the next run would find that, not the link).
  std::map<std::string, std::string> firstRun;
  for (const std::string& n : names) firstRun[n] = contents(dir_ / n);
  const std::filesystem::path outside = dir_.string() + "_outside";
  std::ofstream(outside, std::ios::binary) << "outside";
  std::map<std::string, std::string> canaries{{outside.string(), ""}};
  for (const char* c : {"compenca.dbf", "producto.dbf", "reg_afi.dbf"}) canaries[(dir_ / c).string()] = "";
  for (auto& [file, bytes] : canaries) bytes = contents(file);

  enum class Kind { Symlink, AbsoluteSymlink, HardLink };
  struct Row {
    std::string name;
    Kind kind;
    std::string target;  // in the folder; the outside file when empty
  };
  std::vector<Row> rows;
  for (const std::string& n : names) {
    rows.push_back({n, Kind::Symlink, "compenca.dbf"});
    rows.push_back({n, Kind::AbsoluteSymlink, ""});
    rows.push_back({n, Kind::HardLink, ""});
  }
  rows.push_back({"trova_6o.dbf", Kind::HardLink, "reg_afi.dbf"});
  rows.push_back({"trova_3.dbf", Kind::HardLink, "producto.dbf"});
  rows.push_back({"ajuste_z.txt", Kind::HardLink, "compenca.dbf"});
  rows.push_back({"ajuste_z.txt", Kind::HardLink, ""});
  rows.push_back({"trova_3.txt", Kind::HardLink, ""});
  // The outputs in the folder (text copies, Kestrum files, the Z report, the spreadsheet).
  auto outputs = [&] {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string(), ext = e.path().extension().string();
      if ((ext == ".txt" || ext == ".xls") && name != "console.txt" && name != "errors.txt") out[name] = contents(e.path());
    }
    return out;
  };
  for (const Row& r : rows) {
    const std::filesystem::path target = r.target.empty() ? outside : dir_ / r.target;
    SCOPED_TRACE(r.name + (r.kind == Kind::HardLink ? " = " : " -> ") + target.string());
    std::filesystem::remove(dir_ / r.name);
    if (r.kind == Kind::Symlink) std::filesystem::create_symlink(r.target, dir_ / r.name);
    else if (r.kind == Kind::AbsoluteSymlink) std::filesystem::create_symlink(outside, dir_ / r.name);
    else std::filesystem::create_hard_link(target, dir_ / r.name);
    const auto outputsBefore = outputs();
    const int status = run();
    const std::string words = said();
    const bool bag = std::filesystem::path(r.name).extension() == ".cdx";
    if (!bag || status != 0) {
      EXPECT_NE(status, 0) << words;
      EXPECT_TRUE(words.find(r.name) != std::string::npos ||
                  (!r.target.empty() && words.find(r.target) != std::string::npos))
          << words;
      EXPECT_EQ(words.find("Listo!"), std::string::npos) << words;
      EXPECT_TRUE(outputs() == outputsBefore) << "the outputs of the run before were changed";
      EXPECT_TRUE(temporaries().empty());
    } else {
      EXPECT_FALSE(std::filesystem::is_symlink(dir_ / r.name));
      EXPECT_EQ(std::filesystem::hard_link_count(dir_ / r.name), 1u);
    }
    for (const auto& [file, bytes] : canaries) EXPECT_EQ(contents(file), bytes) << file;
    std::filesystem::remove(dir_ / r.name);
    for (const auto& [n, bytes] : firstRun) {
      std::filesystem::remove(dir_ / n);
      std::ofstream(dir_ / n, std::ios::binary) << bytes;
    }
  }
  std::filesystem::remove(outside);
}

// A stop that arrives while the last outputs are made (here SIGTERM from the converter) ends
// the run with its status and no word of success.
TEST_F(ExportOutputs, AStopDuringTheLastStepSaysNoListo) {
  std::filesystem::create_directory(dir_ / "bin");
  {
    std::ofstream s(dir_ / "bin" / "plancon");
    s << "#!/bin/sh\nkill -TERM $(cat tolvo.pid)\nexec " PLANCON_BIN " \"$@\"\n";
  }
  std::filesystem::permissions(dir_ / "bin" / "plancon", std::filesystem::perms::owner_all);
  const std::string cmd = "cd '" + dir_.string() + "' && env -u COMSPEC PATH='" + (dir_ / "bin").string() +
                          ":/usr/bin:/bin' sh -c 'echo $$ >tolvo.pid; exec " TOLVO_BIN " \"\" " + args_[1] +
                          " " + args_[2] + "' </dev/null >console.txt 2>errors.txt";
  EXPECT_EQ(statusOf(std::system(cmd.c_str())), 143) << said();
  EXPECT_EQ(said().find("Listo!"), std::string::npos) << said();
  EXPECT_EQ(said().find("Planilla Creada"), std::string::npos) << said();
}

}  // namespace
}  // namespace exporttest
