// The outputs of a run go in as one set: whatever fault comes while they are made or put in
// place, the folder holds the outputs of the run before, whole, or every output of this run,
// never a mix; a program killed while the renames run leaves a journal that the next start
// finishes first. Each run is the real program on a generated pharmacy with the Kestrum
// template; faults come from a write limit, the converter, or XB_FILE_FAULT (the program's
// own hook at a named call of the file layer).
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/export/program_run.h"
#include "tests/support/second_process.h"
#include "xbase/core/date.h"
#include "xbase/table/workarea.h"

namespace exporttest {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// The files a run hands over: every file but the tables, bags, template and its own console.
bool isOutput(const std::string& name) {
  const std::string ext = fs::path(name).extension().string();
  return ext != ".dbf" && ext != ".cdx" && ext != ".fpt" && ext != ".mem" && ext != ".xbnew" &&
         ext != ".xbold" && name != "console.txt" && name != "errors.txt" && name != "kstrcmpo.xls" &&
         name != "checked.txt" && name != "tolvo.pid" && name != "outputs.xbset";
}

Files outputsOf(const Files& all) {
  Files out;
  for (const auto& [name, bytes] : all)
    if (isOutput(name)) out[name] = bytes;
  return out;
}

// The bags the run builds and the suite's bags it reads, as (table, bag).
// The account that another user's run is made under (nobody).
constexpr uid_t kNobody = 65534;

constexpr std::pair<const char*, const char*> kBags[] = {
    {"trova_1", "trova_1"},   {"trova_1", "trova_1w"}, {"trova_6", "trova_6"},   {"trova_7", "trova_7"},
    {"log_zeta", "log_zeta"}, {"trova__x", "trova__x"}, {"compenca", "compenca"}, {"compitem", "compitem"},
};

class Publish : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("export_publish_" + std::to_string(getpid()));
    ASSERT_EQ(makePharmacy(dir_, "--size tiny --seed 7 --kestrum"), 0);
    const int32_t hoy = xb::today();
    args_ = {"", xb::dtos(hoy - 7), xb::dtos(hoy - 1)};
    converter("exec " PLANCON_BIN " \"$@\"");
    ASSERT_EQ(run(), 0) << said();
    // The run before: each output stamped, so that the set of either run is told at a glance.
    for (const auto& [name, bytes] : outputsOf(folder(dir_))) std::ofstream(dir_ / name, std::ios::binary) << "old " << name;
    before_ = folder(dir_);
    oldSet_ = outputsOf(before_);
    ASSERT_EQ(oldSet_.size(), 16u);  // 8 text copies, 5 Kestrum files, book, spreadsheet, Z report
    // This run's set, undisturbed.
    ASSERT_EQ(run(), 0) << said();
    newSet_ = outputsOf(folder(dir_));
    ASSERT_EQ(newSet_.size(), oldSet_.size());
    ASSERT_NE(newSet_.at("ajuste_z.txt"), oldSet_.at("ajuste_z.txt"));
    restore();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The folder as the run before left it.
  void restore() {
    for (const auto& [name, bytes] : folder(dir_))
      if (!before_.count(name)) fs::remove(dir_ / name);
    for (const auto& [name, bytes] : before_) std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // The converter the run finds on its PATH: a shell script with BODY.
  void converter(const std::string& body) {
    fs::create_directories(dir_ / "bin");
    std::ofstream(dir_ / "bin" / "plancon") << "#!/bin/sh\n" << body << "\n";
    fs::permissions(dir_ / "bin" / "plancon", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                  fs::perms::others_read | fs::perms::others_exec);
  }
  // tolvo over the period in the folder without a terminal; ENV set, file writes limited to
  // LIMIT bytes when not 0. Its status, 128 + N when killed by signal N.
  int run(const std::string& env = "", rlim_t limit = 0, bool asNobody = false) {
    return runTolvo({.dir = dir_, .args = {args_[0], args_[1], args_[2]},
                     .path = (dir_ / "bin").string() + ":/usr/bin:/bin", .fileFault = env,
                     .fileLimit = limit, .runAs = asNobody ? kNobody : 0, .writePid = true});
  }
  std::string said() { return contents(dir_ / "console.txt") + contents(dir_ / "errors.txt"); }
  // What the bag checker finds wrong in the bags present, against their tables; "" when
  // nothing.
  std::string bagProblems() { return exporttest::bagProblems(dir_, kBags); }
  // No temporary, backup or journal is left in the folder.
  std::vector<std::string> leftovers() {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string ext = e.path().extension().string();
      if (ext == ".xbnew" || ext == ".xbold" || ext == ".xbset") left.push_back(e.path().filename().string());
    }
    return left;
  }

  fs::path dir_;
  std::vector<std::string> args_;
  Files before_, oldSet_, newSet_;
};

enum class Left { OldSet, NewSet, NewSetWithoutSpreadsheet };

// The folder as another account finds it: every file its own, the folder root's with MODE,
// and (when given) one output left root's.
enum class Owner { Run, StickyFolderOneFileNotOurs, FolderNotOurs };
bool handOver(const fs::path& dir, Owner owner) {
  const std::string d = "'" + dir.string() + "'";
  std::string cmd = "chown -R 0:0 " + d + " && chmod 0755 " + d;
  if (owner != Owner::Run)
    cmd = "chown -R " + std::to_string(kNobody) + ":" + std::to_string(kNobody) + " " + d + " && chown 0:0 " + d +
          " && chmod " + (owner == Owner::FolderNotOurs ? "0755 " : "1777 ") + d;
  if (owner == Owner::StickyFolderOneFileNotOurs) cmd += " && chown 0:0 " + d + "/trova_5.txt";
  return std::system(cmd.c_str()) == 0;
}

TEST_F(Publish, EveryFaultLeavesTheOldSetOrTheNewOneWhole) {
  struct Case {
    const char* what;
    std::string fault;       // XB_FILE_FAULT
    std::string plancon;     // the converter's script
    rlim_t limit;            // the most bytes a file may hold, 0 for no limit
    std::string zReport;     // the Z report of the run before, when not the stamped one
    Owner owner;             // whose folder and files (needs root to be set up)
    int status;
    Left left;
    std::string says;
  };
  // The set goes in in this order: the Z report, the Kestrum files (rendi_ca, rendi_de,
  // valre_in, tarje_in, ctact_in), trova_0.txt to trova_7.txt, kstrcmp.txt, the spreadsheet;
  // each earlier file is first kept as its .xbold backup.
  const std::string realConverter = "exec " PLANCON_BIN " \"$@\"";
  const std::string bigZ(3u << 20, 'z');
  const Case cases[] = {
      {"a rename fails part-way", "rename tarje_in 1 5", realConverter, 0, "", Owner::Run, 1, Left::OldSet, "(DOS Error 5"},
      {"an earlier file cannot be kept as a backup", "link .xbold 3 1", realConverter, 0, "", Owner::Run, 1, Left::OldSet,
       "(DOS Error 1"},
      {"the journal cannot be written", "write outputs.xbset 1 28", realConverter, 0, "", Owner::Run, 1, Left::OldSet, "outputs.xbset"},
      {"the Z report's new copy passes the write limit", "", realConverter, (3u << 20) + 100, bigZ, Owner::Run, 1,
       Left::OldSet, "ajuste_z.txt (DOS Error 27: disk full)"},
      {"SIGTERM while the converter runs", "", "kill -TERM $(cat tolvo.pid)\n" + realConverter, 0, "", Owner::Run, 143,
       Left::OldSet, "detenido por SIGTERM"},
      {"SIGINT while the converter runs (Ctrl+C stops both)", "",
       "kill -INT $(cat tolvo.pid)\nkill -INT $$", 0, "", Owner::Run, 130, Left::OldSet, "detenido por SIGINT"},
      {"SIGTERM once the journal is written", "createNew outputs.xbset 1 TERM", realConverter, 0, "", Owner::Run, 0, Left::NewSet, "Listo!"},
      {"the converter fails", "", "exit 3", 0, "", Owner::Run, 1, Left::NewSetWithoutSpreadsheet,
       "Planilla NO creada: rep_compras_zun.xls (plancon termino con error 3)"},
      {"the converter is killed", "", "kill -KILL $$", 0, "", Owner::Run, 1, Left::NewSetWithoutSpreadsheet,
       "Planilla NO creada"},
      {"a rename refused on another user's file in a sticky folder", "", realConverter, 0, "",
       Owner::StickyFolderOneFileNotOurs, 1, Left::OldSet, "trova_5.txt"},
      {"a folder the account may not write", "", realConverter, 0, "", Owner::FolderNotOurs, 1, Left::OldSet,
       "Create error: " + dir_.string() + " (DOS Error 13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != Owner::Run && geteuid() != 0) continue;  // another account needs root to set up
    restore();
    converter(c.plancon);
    ASSERT_TRUE(handOver(dir_, c.owner));
    const std::string trova1 = contents(dir_ / "trova_1.dbf");
    Files expected = c.left == Left::OldSet ? oldSet_ : newSet_;
    if (!c.zReport.empty()) {
      std::ofstream(dir_ / "ajuste_z.txt", std::ios::binary) << c.zReport;
      expected["ajuste_z.txt"] = c.zReport;
    }
    if (c.left == Left::NewSetWithoutSpreadsheet) expected.erase("rep_compras_zun.xls");
    EXPECT_EQ(run(c.fault, c.limit, c.owner != Owner::Run), c.status) << said();
    ASSERT_TRUE(handOver(dir_, Owner::Run));
    EXPECT_NE(said().find(c.says), std::string::npos) << said();
    if (c.owner == Owner::FolderNotOurs) {
      EXPECT_TRUE(contents(dir_ / "trova_1.dbf") == trova1) << "emptied";
    }
    EXPECT_EQ(said().find("Listo!") != std::string::npos, c.status == 0) << said();
    const Files now = outputsOf(folder(dir_));
    EXPECT_EQ(now.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(now.count(name));
      EXPECT_TRUE(now.at(name) == bytes) << now.at(name).substr(0, 80);
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(bagProblems(), "");
  }
}

// A program killed while its outputs are renamed leaves the journal and a mix; the next start
// of tolvo in the folder finishes the set before anything else and says so in one line, even
// when that run then stops (here at a table cut short): forward when the renames were under
// way, back to the earlier set when a failed rename was being undone.
TEST_F(Publish, TheNextStartFinishesASetLeftHalfPutInPlace) {
  struct Case {
    const char* what;
    std::string fault;
    int status;
    Left left;
    const char* says;
  } const cases[] = {
      {"killed between two renames", "rename ctact_in 1 KILL", 128 + SIGKILL, Left::NewSet, "se completaron con los suyos"},
      {"killed while a failed rename is undone", "rename trova_2.txt.xbnew 1 5;rename .xbold 3 KILL", 128 + SIGKILL, Left::OldSet,
       "quedan los anteriores"},
      {"a rename fails and so does putting back the first one done",
       "rename trova_2.txt.xbnew 1 5;rename .xbold 1 13", 1, Left::OldSet,
       "quedan los anteriores"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore();
    EXPECT_EQ(run(c.fault), c.status) << said();
    ASSERT_TRUE(fs::exists(dir_ / "outputs.xbset"));
    const Files mix = outputsOf(folder(dir_));
    EXPECT_TRUE(mix != oldSet_ && mix != newSet_);

    const std::string compenca = contents(dir_ / "compenca.dbf");
    fs::resize_file(dir_ / "compenca.dbf", compenca.size() - 300);
    EXPECT_EQ(run(), 1) << said();
    std::ofstream(dir_ / "compenca.dbf", std::ios::binary) << compenca;
    const std::string console = contents(dir_ / "console.txt");
    EXPECT_NE(console.find(c.says), std::string::npos) << console;
    EXPECT_NE(contents(dir_ / "errors.txt").find("Corruption detected: compenca.dbf"), std::string::npos) << said();
    EXPECT_TRUE(outputsOf(folder(dir_)) == (c.left == Left::NewSet ? newSet_ : oldSet_));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
  }

  // A journal cut short is not guessed at: the run stops naming it, with nothing changed.
  restore();
  std::ofstream(dir_ / "outputs.xbset", std::ios::binary) << "xbset 1\nforward\nR1 trova_0.t";
  const Files cut = folder(dir_);
  EXPECT_EQ(run(), 1);
  EXPECT_NE(contents(dir_ / "errors.txt").find("Corruption detected: outputs.xbset"), std::string::npos) << said();
  Files now = folder(dir_), was = cut;
  for (const char* own : {"console.txt", "errors.txt", "tolvo.pid"}) {
    now.erase(own);
    was.erase(own);
  }
  EXPECT_TRUE(now == was);
}

// An interface table is only emptied and refilled by the run: one cut short or missing is
// created again from its layout, saying so, and the run goes on; one held elsewhere still
// stops it with nothing emptied.
TEST_F(Publish, ADamagedOrMissingInterfaceTableIsCreatedAgain) {
  const std::string trova1 = before_.at("trova_1.dbf");
  fs::resize_file(dir_ / "trova_3.dbf", fs::file_size(dir_ / "trova_3.dbf") - 30);
  fs::remove(dir_ / "trova_5.dbf");
  fs::remove(dir_ / "trova_0.dbf");
  EXPECT_EQ(run(), 0) << said();
  const std::string console = contents(dir_ / "console.txt");
  for (const char* line : {"Se cre\u00f3 de nuevo trova_3.dbf, vac\u00eda (estaba da\u00f1ada)",
                           "Se cre\u00f3 de nuevo trova_5.dbf, vac\u00eda (no estaba)",
                           "Se cre\u00f3 de nuevo trova_0.dbf, vac\u00eda (no estaba)"})
    EXPECT_NE(console.find(line), std::string::npos) << console;
  EXPECT_TRUE(outputsOf(folder(dir_)) == newSet_);

  restore();
  xbtest::SecondProcess other;
  const std::string trova4 = (dir_ / "trova_4").string();
  ASSERT_TRUE(other.hold([&] { return xb::useArea(trova4, {}, /*shared=*/false, false) != 0; }));
  EXPECT_EQ(run(), 1);
  other.finish();
  EXPECT_NE(said().find("trova_4.dbf"), std::string::npos) << said();
  EXPECT_TRUE(contents(dir_ / "trova_1.dbf") == trova1) << "emptied before the held table was found";
  EXPECT_TRUE(outputsOf(folder(dir_)) == oldSet_);
}

// trova__x is held from before anything is emptied to the end of the run: the equivalence
// program started during a run is refused at its own exclusive open, and one that holds it
// when a run starts stops that run with nothing emptied.
TEST_F(Publish, TheEquivalenceTableCannotBeTakenFromUnderARun) {
  const std::string trovaX = (dir_ / "trova__x").string();
  // The converter tells the test the run has come to it and waits for the test's answer.
  const fs::path ready = dir_ / "ready", answer = dir_ / "answer";
  ASSERT_EQ(mkfifo(ready.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(answer.c_str(), 0600), 0);
  converter("echo ready >'" + ready.string() + "'\nread x <'" + answer.string() + "'\nexec " PLANCON_BIN " \"$@\"");
  const pid_t tester = fork();
  if (tester == 0) _exit(run() == 0 ? 0 : 1);
  {
    std::ifstream r(ready);
    std::string word;
    r >> word;
    ASSERT_EQ(word, "ready");
  }
  {
    xbtest::SecondProcess program;
    EXPECT_FALSE(program.hold([&] { return xb::useArea(trovaX, {}, /*shared=*/false, false) != 0; }));
  }
  std::ofstream(answer) << "go\n";
  int raw = 0;
  waitpid(tester, &raw, 0);
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << said();
  EXPECT_TRUE(outputsOf(folder(dir_)) == newSet_);
  fs::remove(ready);
  fs::remove(answer);

  restore();
  converter("exec " PLANCON_BIN " \"$@\"");
  xbtest::SecondProcess program;
  ASSERT_TRUE(program.hold([&] { return xb::useArea(trovaX, {}, /*shared=*/false, false) != 0; }));
  EXPECT_EQ(run(), 1);
  program.finish();
  EXPECT_NE(said().find("trova__x.dbf"), std::string::npos) << said();
  EXPECT_TRUE(contents(dir_ / "trova_1.dbf") == before_.at("trova_1.dbf")) << "emptied before trova__x was found held";
  EXPECT_TRUE(outputsOf(folder(dir_)) == oldSet_);
}

}  // namespace
}  // namespace exporttest
