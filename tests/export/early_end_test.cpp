// Runs of the program that end before their steps are done: a stop (SIGTERM at a chosen safe
// point of the run, the program's own signal path) or an error half-way (a table cut short,
// refused when the step opens it). Each leaves the text copies of the run before, and every
// bag in the folder sound and every bag of the run matching its table, as the CDX suite's
// checker reads them.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "lock_waiters.h"
#include "tests/export/program_run.h"

namespace exporttest {
namespace {

namespace fs = std::filesystem;


// The bags the run builds over its work tables and the suite's bags it reads, as (table, bag).
constexpr std::pair<const char*, const char*> kBags[] = {
    {"trova_1", "trova_1"},   {"trova_1", "trova_1w"},  {"trova_6", "trova_6"},
    {"trova_7", "trova_7"},   {"log_zeta", "log_zeta"}, {"trova__x", "trova__x"},
    {"compenca", "compenca"}, {"compenca", "efecha"},   {"compitem", "compitem"},
    {"compitem", "ifecha"},   {"cta_mad", "cta_mad1"},  {"pagos", "pagos"},
    {"reg_afi", "reg_afi4"},  {"producto", "producto"}, {"compras", "compras5"},
    {"proveenc", "proveenc"}, {"provemov", "provemo6"}, {"entidad", "entidad"},
    {"liquida", "liquida1"},  {"presitem", "presitem"}, {"presenca", "presenca"},
};

class EarlyEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("export_early_" + std::to_string(getpid()));
    ASSERT_EQ(makePharmacy(dir_, "--size small --seed 7 --kestrum"), 0);
    // The run before: every output and every bag of the run made.
    ASSERT_EQ(tolvo(), 0) << contents(dir_ / "errors.txt");
    before_ = folder(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The folder as the run before left it.
  void restore() {
    for (const auto& [name, bytes] : folder(dir_))
      if (!before_.count(name)) fs::remove(dir_ / name);
    for (const auto& [name, bytes] : before_) std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // The export over a year, its status; ENV goes before the command, LIMIT (when given) is
  // the shell's file size limit in its blocks.
  int tolvo(const std::string& env = "", int limit = 0) {
    return statusOf(std::system(tolvoCommand(env, limit).c_str()));
  }
  std::string tolvoCommand(const std::string& env = "", int limit = 0) const {
    const std::string ulimit = limit > 0 ? "ulimit -f " + std::to_string(limit) + " && " : "";
    return "cd '" + dir_.string() + "' && " + ulimit + "PATH='" +
           fs::path(PLANCON_BIN).parent_path().string() + "':\"$PATH\" " + env +
           " exec timeout 120 " TOLVO_BIN " '' 20251111 20261215 </dev/null >console.txt 2>errors.txt";
  }
  // What the bag checker finds in each bag of the run and of the suite it reads, against its
  // table. "" when all is well; a bag of the run not made yet is not looked for.
  std::string bagProblems() { return exporttest::bagProblems(dir_, kBags); }
  // The text copies of the run before are all there, unchanged.
  void expectTextCopiesOfTheRunBefore() {
    const auto now = folder(dir_);
    for (const auto& [name, bytes] : before_)
      if (name.rfind("trova_", 0) == 0 && fs::path(name).extension() == ".txt") {
        ASSERT_TRUE(now.count(name)) << name;
        EXPECT_TRUE(now.at(name) == bytes) << name << " changed";
      }
  }

  fs::path dir_;
  std::map<std::string, std::string> before_;
};

// A stop at each of these safe points of the run (the Nth record a walk steps to, counted
// over the whole run) ends it with status 143; the run's bags are those it had, emptied or
// rebuilt with their tables, never the keys of the run before over this run's records.
TEST_F(EarlyEnd, AStoppedRunLeavesEveryBagMatchingItsTable) {
  ASSERT_EQ(bagProblems(), "") << "the run before";
  struct Stop {
    const char* where;
    int safePoint;
  } stops[] = {
      {"reading the counters, before the tables are emptied", 1},
      {"the first sales, trova_1 just emptied and being filled", 30},
      {"half-way through the sales", 1500},
      {"the last sale of each point of sale", 2200},
      {"the payment summary, trova_6 being filled", 2800},
      {"the purchases, trova_6 replaced by its totals", 3250},
      {"the insurers' claims", 3330},
  };
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.where);
    restore();
    EXPECT_EQ(tolvo("XB_STOP_AT_SAFE_POINT=" + std::to_string(s.safePoint)), 143)
        << contents(dir_ / "errors.txt");
    EXPECT_NE(contents(dir_ / "errors.txt").find("detenido por SIGTERM"), std::string::npos);
    EXPECT_EQ(bagProblems(), "");
    expectTextCopiesOfTheRunBefore();
  }
}

// Without the Kestrum template no later step builds trova_6.cdx again after the payment
// totals take the table's name: the run itself leaves it over the totals.
TEST_F(EarlyEnd, ARunWithoutTheTemplateLeavesEveryBagMatchingItsTable) {
  fs::remove(dir_ / "kstrcmpo.xls");
  EXPECT_EQ(tolvo(), 0) << contents(dir_ / "errors.txt");
  EXPECT_EQ(bagProblems(), "");
}

// A table cut short is refused as damaged before anything is changed: the run names it, ends
// with status 1 and no "Listo!", and the folder is as the run before left it.
TEST_F(EarlyEnd, ATableCutShortStopsTheRunBeforeAnythingChanges) {
  for (const char* table : {"compenca.dbf", "provemov.dbf", "presitem.dbf"}) {
    SCOPED_TRACE(table);
    restore();
    fs::resize_file(dir_ / table, fs::file_size(dir_ / table) - 300);
    const auto cut = folder(dir_);
    EXPECT_EQ(tolvo(), 1);
    const std::string err = contents(dir_ / "errors.txt");
    EXPECT_NE(err.find(std::string("Corruption detected: ") + table), std::string::npos) << err;
    EXPECT_EQ(contents(dir_ / "console.txt").find("Listo!"), std::string::npos);
    for (const auto& [name, bytes] : cut)
      if (name != "errors.txt" && name != "console.txt") {
        EXPECT_TRUE(folder(dir_).at(name) == bytes) << name;
      }
  }
}

// An error half-way through the run (here a write refused past a file size limit, as on a full
// disk) names the file, ends with status 1 and no "Listo!", and leaves the bags as a stop does
// and the text copies of the run before.
TEST_F(EarlyEnd, AWriteRefusedHalfWayLeavesSoundBags) {
  restore();
  EXPECT_EQ(tolvo("", 200), 1);
  const std::string err = contents(dir_ / "errors.txt");
  EXPECT_NE(err.find("disk full"), std::string::npos) << err;
  EXPECT_EQ(contents(dir_ / "console.txt").find("Listo!"), std::string::npos);
  EXPECT_EQ(bagProblems(), "");
  expectTextCopiesOfTheRunBefore();
}

// A release of a lock the system refuses half-way (ENOLCK, as a network share does) ends the
// run through the standard report naming the bag, status 1 and no "Listo!", never an abort;
// the bags are as after any error.
TEST_F(EarlyEnd, AnUnlockRefusedHalfWayEndsThroughTheReport) {
  struct Fault {
    const char* where;
    int unlock;
    const char* bag;
  } faults[] = {
      // The Nth release on that bag: a long walk lets its bags go now and then for the
      // writers, so counting all releases would find another bag on a slower machine.
      {"the settings read first", 1, "ini.cdx"},
      {"the sales walk", 2, "cta_mad1.cdx"},
      {"the last sale of a point of sale", 10, "ifecha.cdx"},
      {"the insurers' claims", 40, "entidad.cdx"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.where);
    restore();
    EXPECT_EQ(tolvo("XB_FAIL_UNLOCK_AT='" + std::to_string(f.unlock) + " " + f.bag + "'"), 1);
    const std::string err = contents(dir_ / "errors.txt");
    EXPECT_NE(err.find(std::string("Error DBFCDX/1038  Lock error: ") + f.bag +
                       " (DOS Error 37: lock not available)"),
              std::string::npos)
        << err;
    EXPECT_EQ(contents(dir_ / "console.txt").find("Listo!"), std::string::npos);
    EXPECT_EQ(bagProblems(), "");
    expectTextCopiesOfTheRunBefore();
  }
}

// A run waiting for a bag another workstation holds answers a stop: SIGTERM, Ctrl+C and a
// closed terminal end it with 128 + the signal, while the lock is still held.
TEST_F(EarlyEnd, ARunWaitingForALockStopsOnASignal) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    restore();
    // The other workstation: the index lock of the settings' bag, taken for writing.
    const std::string bag = (dir_ / "ini.cdx").string();
    const int fd = ::open(bag.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0x7FFFFFFE;
    fl.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
    const std::string cmd = tolvoCommand();
    const pid_t run = ::fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
      ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int raw = 0;
    const bool waiting = xbtest::awaitLockWaiter(bag, [&] { return ::waitpid(run, &raw, WNOHANG) == run; });
    EXPECT_TRUE(waiting) << contents(dir_ / "errors.txt");
    if (waiting) {
      ::kill(run, sig);
      ASSERT_EQ(::waitpid(run, &raw, 0), run);
    }
    ::close(fd);
    EXPECT_EQ(statusOf(raw), 128 + sig) << contents(dir_ / "errors.txt");
    EXPECT_NE(contents(dir_ / "errors.txt").find("detenido por SIG"), std::string::npos);
    EXPECT_EQ(bagProblems(), "");
  }
}

}  // namespace
}  // namespace exporttest
