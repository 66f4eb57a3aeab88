// Platform services: the command interpreter, the recording double, the data root and
// names from table data, the call stack.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/platform/callstack.h"
#include "xbase/platform/paths.h"
#include "xbase/platform/platform.h"

using namespace xb;
namespace fs = std::filesystem;

namespace {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "xbplat-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets an environment variable for the scope, restoring the old value.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvGuard() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(CommandInterpreter, ShellRunsAndReportsTheExitStatus) {
  EnvGuard g("COMSPEC", nullptr);
  TempDir d;
  auto sh = sys::systemInterpreter();
  fs::path out = d.path / "out.txt";
  EXPECT_EQ(sh->run("echo hola > '" + out.string() + "'"), 0);
  EXPECT_EQ(slurp(out), "hola\n");
  EXPECT_EQ(sh->run("exit 3"), 3);
  EXPECT_EQ(sh->run("no_such_program_xb 2>/dev/null"), 127);
}

TEST(CommandInterpreter, ComspecTakesTheCommandWithSlashC) {
  TempDir d;
  fs::path fake = d.path / "cmd.sh";
  fs::path log = d.path / "args.txt";
  {
    std::ofstream f(fake);
    f << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << log.string() << "'\nexit 5\n";
  }
  fs::permissions(fake, fs::perms::owner_all);
  EnvGuard g("COMSPEC", fake.c_str());
  EXPECT_EQ(sys::systemInterpreter()->run("plancon kstrcmp kstrcmpo rep_compras_zun"), 5);
  EXPECT_EQ(slurp(log), "/c|plancon kstrcmp kstrcmpo rep_compras_zun|");
  EnvGuard missing("COMSPEC", (d.path / "missing.exe").c_str());
  EXPECT_EQ(sys::systemInterpreter()->run("dir"), -1);
}

TEST(SystemServices, ShellOpenStartsAProgramWithItsCommandLine) {
  TempDir d;
  fs::path prog = d.path / "artmant32";
  {
    std::ofstream f(prog);
    f << "#!/bin/sh\nprintf '%s|' \"$@\" > \"$1\"\n";
  }
  fs::permissions(prog, fs::perms::owner_all);
  // The started program is not waited for: it writes to a pipe the test reads to its end.
  fs::path out = d.path / "out file";
  ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
  const int reader = ::open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // The parameter text is split as a program's start-up code splits it, double quotes
  // grouping; nothing in it is shell text.
  EXPECT_TRUE(sys::systemShell()->open(prog.string(), "\"" + out.string() + "\"   123 a;b $HOME"));
  std::string got;
  for (;;) {
    pollfd p{reader, POLLIN, 0};
    // Until a writer comes, the pipe reports nothing; once it has gone, its end. The limit
    // only keeps a program that never starts from hanging the test.
    ASSERT_EQ(::poll(&p, 1, 60'000), 1) << "the program never wrote";
    char buf[512];
    const ssize_t n = ::read(reader, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    else if (n == 0) break;
  }
  ::close(reader);
  EXPECT_EQ(got, out.string() + "|123|a;b|$HOME|");
  // A program that is not there is reported.
  EXPECT_FALSE(sys::systemShell()->open("no_such_program_xb", "1 2"));
  EXPECT_EQ(sys::systemPrograms()->exec({"no_such_program_xb"}, {.quiet = true, .output = {}, .keepGoing = {}}), -1);
  EXPECT_EQ(sys::systemPrograms()->exec({"sh", "-c", "exit 4"}, {.quiet = true, .output = {}, .keepGoing = {}}), 4);
}

// A program's output taken into a new file (never one that is there), and a program that
// would run for ever stopped once its watch says so.
TEST(SystemServices, ProgramOutputGoesToANewFileAndAWatchStopsIt) {
  const fs::path dir = fs::temp_directory_path() / ("xb_exec_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string out = (dir / "salida.txt").string();
  EXPECT_EQ(sys::systemPrograms()->exec({"sh", "-c", "echo hola; echo nada >&2"},
                                        {.quiet = true, .output = out, .keepGoing = {}}),
            0);
  EXPECT_EQ(slurp(out), "hola\n");
  EXPECT_EQ(sys::systemPrograms()->exec({"sh", "-c", "echo otra"}, {.quiet = true, .output = out, .keepGoing = {}}),
            -1);
  EXPECT_EQ(slurp(out), "hola\n");
  int asked = 0;
  EXPECT_EQ(sys::systemPrograms()->exec({"sh", "-c", "while :; do :; done"},
                                        {.quiet = true, .output = {}, .keepGoing = [&] { return ++asked < 3; }}),
            -1);
  EXPECT_EQ(asked, 3);
  fs::remove_all(dir);
}

TEST(Recorder, RecordsCallsAndAnswersAsScripted) {
  resetRuntime();
  auto rec = platform().useRecorder();
  rec->exitCodes = {2};
  EXPECT_EQ(platform().interpreter().run("7z x AFILIADO.ZIP"), 2);
  EXPECT_EQ(platform().interpreter().run("del x"), 0);
  EXPECT_EQ(rec->commands, (std::vector<std::string>{"7z x AFILIADO.ZIP", "del x"}));
  EXPECT_TRUE(platform().shell().open("artmant32", "123"));
  rec->openResult = false;
  EXPECT_FALSE(platform().shell().open("https://example.test/vademecum"));
  EXPECT_EQ(rec->opens, (std::vector<std::string>{"artmant32 123", "https://example.test/vademecum"}));
  platform().clipboard().set("IBUPROFENO 400");
  EXPECT_EQ(platform().clipboard().get(), "IBUPROFENO 400");
  // Font: a text terminal refuses, a GUI double takes sizes within its range.
  EXPECT_FALSE(platform().font().size().has_value());
  EXPECT_FALSE(platform().font().resize({8, 13}));
  rec->gui = true;
  EXPECT_TRUE(platform().font().resize({8, 13}));
  EXPECT_FALSE(platform().font().resize({8, 99}));
  EXPECT_EQ(platform().font().size(), (sys::FontSize{8, 13}));
  EXPECT_EQ(rec->fontSets.size(), 3u);
  resetRuntime();
}

TEST(SystemServices, TextTerminalHasNoFontAndClipboardKeepsText) {
  auto font = sys::systemFont();
  EXPECT_FALSE(font->isGui());
  EXPECT_FALSE(font->size().has_value());
  EXPECT_FALSE(font->resize({8, 16}));
  EnvGuard g("DISPLAY", nullptr);  // no X: the in-process store only
  auto clip = sys::systemClipboard();
  clip->set("A\xA4O");
  EXPECT_EQ(clip->get(), "A\xA4O");
}

TEST(SystemServices, SpoolToAFileOrACommand) {
  TempDir d;
  fs::path job = d.path / "job.prn";
  std::ofstream(job) << "page 1\f";
  fs::path target = d.path / "printer.out";
  EXPECT_TRUE(sys::systemSpool(target.string())->print(job.string()));
  EXPECT_TRUE(sys::systemSpool(target.string())->print(job.string()));
  EXPECT_EQ(slurp(target), "page 1\fpage 1\f");
  fs::path viaCmd = d.path / "cmd.out";
  EXPECT_TRUE(sys::systemSpool("|cat > '" + viaCmd.string() + "'")->print(job.string()));
  EXPECT_EQ(slurp(viaCmd), "page 1\f");
  EXPECT_FALSE(sys::systemSpool("|exit 1")->print(job.string()));
}

TEST(DataRoot, BackslashPathsMapUnderTheRootCaseBlind) {
  TempDir d;
  fs::create_directories(d.path / "Vademecu");
  std::ofstream(d.path / "Vademecu" / "VADE.DBF") << "x";
  EnvGuard g("PLG_ROOT", d.path.c_str());
  EXPECT_EQ(sys::dataRoot(), d.path);
  EXPECT_EQ(sys::localPath("\\PLG\\VADEMECU\\vade.dbf"), d.path / "Vademecu" / "VADE.DBF");
  EXPECT_EQ(sys::localPath("c:\\plg\\vademecu\\vade.dbf"), d.path / "Vademecu" / "VADE.DBF");
  // A file still to be made keeps its spelling.
  EXPECT_EQ(sys::localPath("\\PLG\\AFILIADO\\afi.dbf"), d.path / "AFILIADO" / "afi.dbf");
  EnvGuard none("PLG_ROOT", nullptr);
  EXPECT_EQ(sys::dataRoot(), fs::path("/var/lib/pelago/PLG"));
}

TEST(DataRoot, DriveLettersMapThroughTheirSettingOrNowhere) {
  TempDir d;
  fs::create_directories(d.path / "f" / "Suc2");
  fs::create_directories(d.path / "plg");
  EnvGuard root("PLG_ROOT", (d.path / "plg").c_str());
  EnvGuard f("XB_DRIVE_F", (d.path / "f").c_str());
  EnvGuard g("XB_DRIVE_G", nullptr);
  EnvGuard c("XB_DRIVE_C", nullptr);
  EXPECT_EQ(sys::mapName("F:\\SUC2\\PRODUCTO"), d.path / "f" / "Suc2" / "PRODUCTO");
  EXPECT_EQ(sys::mapName("f:\\suc2"), d.path / "f" / "Suc2");
  // A mapped drive is that directory, its own \PLG\ included; on any other the data root.
  EXPECT_EQ(sys::mapName("F:\\PLG\\X"), d.path / "f" / "PLG" / "X");
  EXPECT_EQ(sys::mapName("G:\\PLG\\X"), d.path / "plg" / "X");
  EXPECT_EQ(sys::mapName("G:\\SUC3\\PRODUCTO"), std::nullopt);
  EXPECT_EQ(sys::mapName("c:\\x.dbf"), std::nullopt);
  EXPECT_EQ(sys::localPath("G:\\SUC3\\PRODUCTO"), fs::path());
  // Names from the data: the same places, but nothing that climbs, globs or is rooted elsewhere.
  EXPECT_EQ(sys::mapDataName("F:\\SUC2\\PRODUCTO"), d.path / "f" / "Suc2" / "PRODUCTO");
  for (const char* bad : {"G:\\SUC3\\PRODUCTO", "F:\\..\\x", "F:\\SUC2\\*.DBF", "\\etc\\passwd",
                          "/etc/passwd", "F:\\SUC2\\A\tB", ""})
    EXPECT_EQ(sys::mapDataName(bad), std::nullopt) << bad;
}

TEST(DataRoot, NamesFromTableDataStayInsideTheirDirectory) {
  TempDir d;
  fs::create_directories(d.path / "MEDICOS");
  std::ofstream(d.path / "MEDICOS" / "med.dbf") << "x";
  EXPECT_EQ(sys::safeJoin(d.path, "medicos\\MED.DBF"), d.path / "MEDICOS" / "med.dbf");
  EXPECT_EQ(sys::safeJoin(d.path, "clinicas"), d.path / "clinicas");
  for (const char* bad : {"..\\..\\etc\\passwd", "../x", "a/../../x", "/etc/passwd",
                          "\\etc\\passwd", "C:\\x.dbf", "", "   ", "*.dbf", "med?.dbf", "a\x7f"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(sys::isSafeName(bad));
    try {
      sys::safeJoin(d.path, bad);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.fileName, bad);
      EXPECT_EQ(e.subCode, 2010);
    }
  }
}

TEST(CallStack, NamesAndLinesOfActiveRoutines) {
  EXPECT_EQ(procName(0), "");
  EXPECT_EQ(procLine(0), 0);
  {
    RoutineFrame main("MAIN", 6);
    {
      RoutineFrame level("LEVEL1", 1);
      setProcLine(14);
      EXPECT_EQ(procName(0), "LEVEL1");
      EXPECT_EQ(procLine(0), 14);
      EXPECT_EQ(procName(1), "MAIN");
      EXPECT_EQ(procLine(1), 6);
      EXPECT_EQ(procName(2), "");
      CallStack s = callStack();
      ASSERT_EQ(s.size(), 2u);
      EXPECT_EQ(s[0].routine, "LEVEL1");
      EXPECT_EQ(s[1].line, 6);
    }
    EXPECT_EQ(procName(0), "MAIN");
    {
      XB_ROUTINE("VENTAS");
      XB_LINE();
      EXPECT_EQ(procLine(0), __LINE__ - 1);
      EXPECT_EQ(callDepth(), 2);
    }
  }
  // Unwinding by an exception pops the frames too.
  try {
    RoutineFrame f("COMPRAS");
    throw Error("BASE", eg::Arg, 1, "x");
  } catch (const Error&) {
  }
  EXPECT_EQ(callDepth(), 0);
}

}  // namespace
