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
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "tests/export/fixture.h"
#include "tests/support/second_process.h"
#include "xbase/core/date.h"
#include "xbase/table/run_lock.h"
#include "xbase/table/workarea.h"

namespace exporttest {
namespace {

std::string leer(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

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
  std::filesystem::remove_all(dir);
  const int32_t hoy = xb::today();
  const std::string d1 = xb::dtos(hoy - 7), d2 = xb::dtos(hoy - 1);
  ASSERT_EQ(std::system((std::string(MKSUITE_BIN) + " '" + dir.string() + "' --size tiny --seed 7 >/dev/null").c_str()), 0);
  const std::string cmd = "cd '" + dir.string() + "' && timeout 60 " TOLVO_BIN " '" + v.arg + "' " + d1 + " " + d2 +
                          " </dev/null >console.txt 2>errors.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << leer(dir / "errors.txt");

  const auto golden = std::filesystem::path(XB_TEST_DATA) / "export" / v.name;
  const bool update = std::getenv("EXPORT_UPDATE_GOLDEN") != nullptr;
  for (const char* f : {"trova_0.txt", "trova_1.txt", "trova_2.txt", "trova_6.txt", "ajuste_z.txt", "console.txt"}) {
    SCOPED_TRACE(f);
    const std::string got = relativo(leer(dir / f), hoy);
    if (update) {
      std::filesystem::create_directories(golden);
      std::ofstream(golden / f, std::ios::binary) << got;
      continue;
    }
    EXPECT_EQ(got, leer(golden / f));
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
    ASSERT_EQ(std::system((std::string(MKSUITE_BIN) + " '" + (base / name).string() + "' --size small --seed " + seed +
                           " >/dev/null").c_str()), 0);
  }
  for (const char* f : {"compenca.dbf", "compitem.dbf", "pagos.dbf", "log_zeta.dbf", "reg_afi.dbf"}) {
    SCOPED_TRACE(f);
    const std::string a = leer(base / "a" / f);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, leer(base / "b" / f));
    EXPECT_NE(a, leer(base / "c" / f));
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

// The folder's files as they stand: name -> bytes.
std::map<std::string, std::string> folder(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = leer(e.path());
  return files;
}

int statusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

class ExportProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("export_prog_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    ASSERT_EQ(std::system((std::string(MKSUITE_BIN) + " '" + dir_.string() + "' " + mksuiteArgs() +
                           " >/dev/null").c_str()), 0);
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

// A command line that does not spell the period is refused before anything is written:
// status 2, the argument named, every file of the folder as it was.
TEST_F(ExportProgram, BadDatesAreRefusedBeforeAnythingIsWritten) {
  struct Case { const char* args; const char* named; };
  const Case cases[] = {
      {"'' 20260231 20260305", "\"20260231\""},
      {"'' abc xyz", "\"abc\""},
      {"'' 2026-11-16 2026-12-15", "\"2026-11-16\""},
      {"'' 20261215 20261116", "\"20261116\""},        // end before the start
      {"'' 20261116 20261315", "\"20261315\""},
      {"20261116 20261215", "\"20261116\""},           // the empty variant forgotten
  };
  const auto before = folder(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(tolvo(c.args, "/dev/null"), 2);
    const std::string err = leer(dir_ / "errors.txt");
    EXPECT_NE(err.find(c.named), std::string::npos) << err;
    std::filesystem::remove(dir_ / "errors.txt");
    EXPECT_TRUE(folder(dir_) == before);
  }
  // An explicitly empty argument and the "yesterday" form keep their meaning.
  EXPECT_EQ(tolvo("'' '' ''"), 0) << leer(dir_ / "errors.txt");
  EXPECT_EQ(tolvo("'' abc xyz x"), 0) << leer(dir_ / "errors.txt");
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
    const std::string out = leer(dir_ / "tty.txt");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    EXPECT_NE(out.find("Listo!"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error opening terminal"), std::string::npos) << out;
  }
  EXPECT_EQ(tolvo("'' " + xb::dtos(hoy - 7) + " " + xb::dtos(hoy - 1)), 0);
  const std::string out = leer(dir_ / "console.txt");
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
  const std::string err = leer(dir_ / "errors.txt");
  EXPECT_NE(status, 0);
  EXPECT_NE(err.find("producto"), std::string::npos) << err;
  EXPECT_NE(err.find("in use by another program"), std::string::npos) << err;
  EXPECT_EQ(err.find("Argument error"), std::string::npos) << err;
  EXPECT_EQ(leer(dir_ / "console.txt").find("Listo!"), std::string::npos);
}

class ExportProgramLarge : public ExportProgram {
  std::string mksuiteArgs() const override { return "--size small --seed 7"; }
};

// Two runs on one folder: the second is refused before it touches anything (status 3, the
// folder named) while the first holds the folder, and the first writes what it writes alone.
TEST_F(ExportProgramLarge, ASecondRunOnTheFolderIsRefusedAndTheFirstIsUnharmed) {
  const int32_t hoy = xb::today();
  const std::string args = "'' " + xb::dtos(hoy - 40) + " " + xb::dtos(hoy - 1);
  ASSERT_EQ(tolvo(args), 0) << leer(dir_ / "errors.txt");
  const auto alone = folder(dir_);

  // The first run, stopped (SIGSTOP) as soon as it holds the folder.
  const std::string cmd = "cd '" + dir_.string() + "' && exec " TOLVO_BIN " " + args +
                          " </dev/null >first.txt 2>first_err.txt";
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  bool held = false;
  for (int i = 0; i < 20000 && !held; ++i) {
    held = xb::RunLock::held((dir_ / "trova_0.dbf").string());
    if (!held) usleep(500);
  }
  if (held) kill(first, SIGSTOP);
  ASSERT_TRUE(held) << "the first run never held the folder";
  const auto during = folder(dir_);
  EXPECT_EQ(tolvo(args, "second.txt"), 3);
  const std::string err = leer(dir_ / "errors.txt");
  EXPECT_NE(err.find(dir_.string()), std::string::npos) << err;
  EXPECT_EQ(leer(dir_ / "second.txt"), "");
  auto after = folder(dir_);
  after.erase("errors.txt");
  after.erase("second.txt");
  auto was = during;
  was.erase("errors.txt");
  EXPECT_TRUE(after == was) << "the refused run changed the folder";

  kill(first, SIGCONT);
  int raw = 0;
  ASSERT_EQ(waitpid(first, &raw, 0), first);
  EXPECT_EQ(statusOf(raw), 0) << leer(dir_ / "first_err.txt");
  auto end = folder(dir_);
  for (const auto& [name, bytes] : alone) {
    if (name == "errors.txt" || name == "console.txt") continue;
    SCOPED_TRACE(name);
    // The Z report is added to by every run; the refused one added nothing.
    if (name == "ajuste_z.txt") EXPECT_TRUE(end[name] == bytes + bytes);
    else EXPECT_TRUE(end[name] == bytes);
  }
  EXPECT_EQ(leer(dir_ / "first.txt"), alone.at("console.txt"));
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
  EXPECT_NE(leer(dir_ / "../mk_err.txt").find("--force"), std::string::npos);
  EXPECT_TRUE(folder(dir_) == before);
  const auto fresh = std::filesystem::temp_directory_path() / ("mksuite_args_" + std::to_string(getpid()));
  for (const char* bad : {"--seed abc", "--seed 12x", "--seed -1", "--purchases 0", "--purchases x",
                          "--size huge", "--what"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(mk("'" + fresh.string() + "' " + bad), 2);
    EXPECT_NE(leer(dir_ / "../mk_err.txt").find("usage: mksuite"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(fresh));
  }
  EXPECT_EQ(mk(d + " --size tiny --seed 7 --force"), 0);
  EXPECT_TRUE(folder(dir_) == before);  // the same pharmacy again
  std::filesystem::remove(dir_ / "../mk_err.txt");
}

}  // namespace
}  // namespace exporttest
