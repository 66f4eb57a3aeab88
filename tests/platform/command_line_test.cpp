// The Windows command lines the suite issues ("start", "7z e", "del", "> nul"), carried out
// here as programs with argument lists and as removals done by the program itself.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "xbase/core/runtime.h"
#include "xbase/core/stop.h"
#include "xbase/platform/commandline.h"
#include "xbase/platform/files.h"
#include "xbase/platform/platform.h"

using namespace xb;
namespace fs = std::filesystem;

namespace {

using Kind = sys::SuiteCommand::Kind;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void touch(const fs::path& p, const std::string& bytes = "x") { std::ofstream(p, std::ios::binary) << bytes; }

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A scratch folder standing for "\PLG\" (PLG_ROOT), a fresh runtime, the working directory
// moved into the folder for the test.
class SuiteLines : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "xbcmd-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    fs::create_directories(dir / "plg" / "Vademecu");
    if (const char* old = std::getenv("PLG_ROOT")) oldRoot = old;
    setenv("PLG_ROOT", (dir / "plg").c_str(), 1);
    oldCwd = fs::current_path();
    fs::current_path(dir);
    resetRuntime();
  }
  void TearDown() override {
    resetRuntime();
    fs::current_path(oldCwd);
    if (oldRoot) setenv("PLG_ROOT", oldRoot->c_str(), 1);
    else unsetenv("PLG_ROOT");
    fs::remove_all(dir);
  }
  fs::path vade() const { return dir / "plg" / "Vademecu"; }
  fs::path dir, oldCwd;
  std::optional<std::string> oldRoot;
};

TEST(SuiteCommandLines, RecognisesOnlyTheSuitesForms) {
  struct Case {
    const char* line;
    bool known;
    Kind kind;
    std::vector<std::string> names;
    const char* outDir;
    bool quiet;
  } cases[] = {
      {"start http://intra:8080/share/page?cod=12&s=&campo=name&orden=asc", true, Kind::Start,
       {"http://intra:8080/share/page?cod=12&s=&campo=name&orden=asc"}, "", false},
      {"7z e ALT.ZIP -y > nul", true, Kind::Unpack, {"ALT.ZIP"}, "", true},
      {"7z e \\PLG\\VADEMECU\\*.ZIP -o\\PLG\\VADEMECU -y > nul", true, Kind::Unpack,
       {"\\PLG\\VADEMECU\\*.ZIP"}, "\\PLG\\VADEMECU", true},
      {"7Z E a.zip b.zip -O\\x", true, Kind::Unpack, {"a.zip", "b.zip"}, "\\x", false},
      {"del \\PLG\\AFILIADO\\*.ZIP > nul", true, Kind::Delete, {"\\PLG\\AFILIADO\\*.ZIP"}, "", true},
      {"DEL a.zip b.zip >NUL", true, Kind::Delete, {"a.zip", "b.zip"}, "", true},
      // Anything else is the interpreter's.
      {"7z x alt.zip", false, {}, {}, "", false},
      {"7z e alt.zip -r", false, {}, {}, "", false},
      {"7z e -y", false, {}, {}, "", false},
      {"del /q x.zip", false, {}, {}, "", false},
      {"start notepad", false, {}, {}, "", false},
      {"start http://a http://b", false, {}, {}, "", false},
      {"plancon kstrcmp kstrcmpo rep_compras_zun", false, {}, {}, "", false},
      {"", false, {}, {}, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto got = sys::parseSuiteCommand(c.line);
    ASSERT_EQ(got.has_value(), c.known);
    if (!got) continue;
    EXPECT_EQ(got->kind, c.kind);
    EXPECT_EQ(got->names, c.names);
    EXPECT_EQ(got->outDir, c.outDir);
    EXPECT_EQ(got->quiet, c.quiet);
  }
}

TEST_F(SuiteLines, StartHandsTheWholeAddressToTheShellOpen) {
  auto rec = platform().useRecorder();
  const std::string url = "http://intra:8080/share/page/site/obras-sociales/corvane-rd-obrasocial"
                          "?cod=12&s=&campo=name&orden=asc";
  EXPECT_EQ(platform().command("start " + url), 0);
  EXPECT_EQ(rec->opens, std::vector<std::string>{url});
  EXPECT_TRUE(rec->commands.empty());
  rec->openResult = false;  // no browser
  EXPECT_EQ(platform().command("start " + url), -1);
}

TEST_F(SuiteLines, UnpackRunsSevenZipOncePerArchiveInAPrivateFolder) {
  auto rec = platform().useRecorder();
  touch(vade() / "B.ZIP");
  touch(vade() / "a.zip");
  touch(vade() / "notas.txt");
  rec->programExits = {0, 2, 0, 0};
  // The first archive failed: reported, and the second is still unpacked. Each is listed
  // first, its sizes read before anything is unpacked.
  EXPECT_EQ(platform().command("7z e \\PLG\\VADEMECU\\*.ZIP -o\\PLG\\VADEMECU -y > nul"), 2);
  ASSERT_EQ(rec->programs.size(), 4u);
  const char* names[] = {"B.ZIP", "a.zip"};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(rec->programs[2 * i],
              (std::vector<std::string>{"7z", "l", "-slt", (vade() / names[i]).string()}));
    const auto& argv = rec->programs[2 * i + 1];
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ(argv[0], "7z");
    EXPECT_EQ(argv[1], "e");
    EXPECT_EQ(argv[2], (vade() / names[i]).string());
    EXPECT_EQ(argv[3].rfind("-o" + (vade() / ".xb7z-").string(), 0), 0u) << argv[3];
    EXPECT_EQ(argv[4], "-y");
    EXPECT_TRUE(rec->programsQuiet[2 * i + 1]);
  }
  // The private folders are gone; nothing was interpreted by a shell.
  EXPECT_EQ(entries(vade()), (std::vector<std::string>{"B.ZIP", "a.zip", "notas.txt"}));
  EXPECT_TRUE(rec->commands.empty());
  // The price archive goes into the working directory.
  rec->programs.clear();
  touch(dir / "ALT.ZIP");
  EXPECT_EQ(platform().command("7z e ALT.ZIP -y > nul"), 0);
  ASSERT_EQ(rec->programs.size(), 2u);
  EXPECT_EQ(rec->programs[1][2], "ALT.ZIP");
  EXPECT_EQ(rec->programs[1][3].rfind("-o" + (dir / ".xb7z-").string(), 0), 0u);
  // A folder on a drive this machine does not map: nothing runs, the line failed.
  unsetenv("XB_DRIVE_Q");
  rec->programs.clear();
  EXPECT_EQ(platform().command("7z e \\PLG\\VADEMECU\\*.ZIP -oQ:\\X -y"), -1);
  EXPECT_TRUE(rec->programs.empty());
  // Other lines go to the interpreter as they are.
  EXPECT_EQ(platform().command("7z x alt.zip"), 0);
  EXPECT_EQ(rec->commands, std::vector<std::string>{"7z x alt.zip"});
}

TEST_F(SuiteLines, DelRemovesTheMatchedFilesItself) {
  auto rec = platform().useRecorder();
  touch(vade() / "B.ZIP");
  touch(vade() / "a.Zip");
  touch(vade() / "vade.dbf");
  fs::create_directories(vade() / "OLD.ZIP");
  touch(dir / "keep.zip");
  fs::create_symlink(dir / "keep.zip", vade() / "link.zip");
  EXPECT_EQ(platform().command("del \\PLG\\VADEMECU\\*.ZIP > nul"), 0);
  // The link goes, not what it points to; a folder is not a file.
  EXPECT_EQ(entries(vade()), (std::vector<std::string>{"OLD.ZIP", "vade.dbf"}));
  EXPECT_TRUE(fs::exists(dir / "keep.zip"));
  EXPECT_EQ(platform().command("del \\plg\\vademecu\\VADE.DBF"), 0);
  EXPECT_EQ(entries(vade()), std::vector<std::string>{"OLD.ZIP"});
  EXPECT_EQ(platform().command("del \\PLG\\VADEMECU\\*.ZIP > nul"), 0);  // nothing left to do
  EXPECT_TRUE(rec->commands.empty());
  EXPECT_TRUE(rec->programs.empty());
}

// An unpacker that leaves in its output folder what a hostile archive could: a link to a
// file elsewhere, a second name of such a file, a folder, and one plain file.
class HostileUnpacker : public sys::ProgramRunner {
 public:
  explicit HostileUnpacker(fs::path outside) : outside_(std::move(outside)) {}
  int exec(const std::vector<std::string>& argv, const sys::RunHow&) override {
    if (argv.at(1) == "l") return 0;      // lists nothing
    fs::path out = argv.at(3).substr(2);  // -o<dir>
    touch(out / "plano.dbf", "bien");
    fs::create_symlink(outside_, out / "enlace.dbf");
    fs::create_hard_link(outside_, out / "duro.dbf");
    fs::create_directories(out / "carpeta");
    touch(out / "carpeta" / "dentro.dbf");
    return 0;
  }

 private:
  fs::path outside_;
};

TEST_F(SuiteLines, OnlyPlainFilesOfTheirOwnLeaveTheUnpackFolder) {
  touch(dir / "secreto", "no tocar");
  touch(vade() / "V.ZIP");
  platform().setPrograms(std::make_shared<HostileUnpacker>(dir / "secreto"));
  EXPECT_EQ(platform().command("7z e \\PLG\\VADEMECU\\V.ZIP -o\\PLG\\VADEMECU -y > nul"), 0);
  EXPECT_EQ(entries(vade()), (std::vector<std::string>{"V.ZIP", "plano.dbf"}));
  EXPECT_EQ(slurp(dir / "secreto"), "no tocar");
  EXPECT_EQ(fs::hard_link_count(dir / "secreto"), 1u);
}

// The unpacker goes through the file layer: a file whose execute bits could not be taken
// off is not settled, and the archive is reported.
TEST_F(SuiteLines, AFileWhoseModeCannotBeSetIsNotSettled) {
  touch(dir / "secreto", "no tocar");
  touch(vade() / "V.ZIP");
  platform().setPrograms(std::make_shared<HostileUnpacker>(dir / "secreto"));
  auto faulty = std::make_shared<sys::FaultyFiles>();
  faulty->inject({sys::FileOp::SetMode, "plano.dbf", 1, EPERM});
  platform().setFiles(faulty);
  EXPECT_NE(platform().command("7z e \\PLG\\VADEMECU\\V.ZIP -o\\PLG\\VADEMECU -y > nul"), 0);
  EXPECT_EQ(faulty->struck(), 1);
  EXPECT_EQ(entries(vade()), std::vector<std::string>{"V.ZIP"});
}

// An unpacker for an archive whose listing says LISTING and which unpacks to gigabytes (a
// sparse file, small on disk) beside a good table, or, with STOP, during which a stop is
// asked: the watch of the private folder must stop it, since a listing can lie.
class FloodingUnpacker : public sys::ProgramRunner {
 public:
  FloodingUnpacker(std::string listing, bool stop) : listing_(std::move(listing)), stop_(stop) {}
  int exec(const std::vector<std::string>& argv, const sys::RunHow& how) override {
    if (argv.at(1) == "l") {
      std::ofstream(how.output) << listing_;
      return 0;
    }
    ++unpacks;
    fs::path out = argv.at(3).substr(2);  // -o<dir>
    touch(out / "PADRON.DBF", "nuevo");
    if (stop_) {
      requestStop(SIGTERM);
    } else {
      touch(out / "RELLENO.DBF");
      fs::resize_file(out / "RELLENO.DBF", std::uintmax_t{3} << 30);
    }
    stopped = how.keepGoing && !how.keepGoing();
    return stopped ? -1 : 0;
  }
  int unpacks = 0;
  bool stopped = false;

 private:
  std::string listing_;
  bool stop_;
};

TEST_F(SuiteLines, ArchivePastItsSizeLimitOrStoppedSettlesNothing) {
  struct Case {
    const char* what;
    const char* listing;
    bool stop;    // a stop is asked while 7z runs
    int unpacks;  // 7z e runs
  };
  const Case cases[] = {
      {"listed past the limit", "Path = PADRON.DBF\nSize = 5\n\nPath = RELLENO.DBF\nSize = 3221225472\n", false, 0},
      {"listed small, unpacked past the limit", "Path = PADRON.DBF\nSize = 5\n", false, 1},
      {"a stop while it unpacks", "Path = PADRON.DBF\nSize = 5\n", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    touch(vade() / "PADRON.DBF", "viejo");
    touch(vade() / "V.ZIP", "PK");
    auto unpacker = std::make_shared<FloodingUnpacker>(c.listing, c.stop);
    platform().setPrograms(unpacker);
    EXPECT_NE(platform().command("7z e \\PLG\\VADEMECU\\V.ZIP -o\\PLG\\VADEMECU -y > nul"), 0);
    EXPECT_EQ(unpacker->unpacks, c.unpacks);
    EXPECT_EQ(unpacker->stopped, c.unpacks == 1);
    EXPECT_EQ(entries(vade()), (std::vector<std::string>{"PADRON.DBF", "V.ZIP"}));
    EXPECT_EQ(slurp(vade() / "PADRON.DBF"), "viejo");
    EXPECT_EQ(stopSignal(), c.stop ? SIGTERM : 0);
    clearStop();
  }
}

// ---- a stored zip written here, with the members a downloaded archive may carry

uint32_t crc32(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void put16(std::string& o, uint32_t v) { o += char(v & 0xFF), o += char((v >> 8) & 0xFF); }
void put32(std::string& o, uint32_t v) { put16(o, v & 0xFFFF), put16(o, v >> 16); }

struct Member {
  std::string name, data;
  uint32_t mode;  // Unix mode: 0100644 a file, 0120777 a symbolic link (DATA its target)
};

std::string storedZip(const std::vector<Member>& members) {
  std::string out, central;
  for (const Member& m : members) {
    uint32_t offset = uint32_t(out.size());
    uint32_t crc = crc32(m.data);
    put32(out, 0x04034b50), put16(out, 10), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0x21);
    put32(out, crc), put32(out, uint32_t(m.data.size())), put32(out, uint32_t(m.data.size()));
    put16(out, uint16_t(m.name.size())), put16(out, 0);
    out += m.name + m.data;
    put32(central, 0x02014b50), put16(central, 0x031E), put16(central, 10), put16(central, 0);
    put16(central, 0), put16(central, 0), put16(central, 0x21), put32(central, crc);
    put32(central, uint32_t(m.data.size())), put32(central, uint32_t(m.data.size()));
    put16(central, uint16_t(m.name.size())), put16(central, 0), put16(central, 0), put16(central, 0);
    put16(central, 0), put32(central, m.mode << 16), put32(central, offset);
    central += m.name;
  }
  uint32_t cdOffset = uint32_t(out.size());
  out += central;
  put32(out, 0x06054b50), put16(out, 0), put16(out, 0), put16(out, uint16_t(members.size()));
  put16(out, uint16_t(members.size())), put32(out, uint32_t(central.size())), put32(out, cdOffset);
  put16(out, 0);
  return out;
}

// Runs the real 7z (p7zip-full). It is a dependency of the programs: when it is missing
// this test fails.
TEST_F(SuiteLines, RealSevenZipUnpacksFlatAndOnlyFilesIntoTheTarget) {
  fs::create_directories(dir / "plg" / "Afiliado");
  touch(dir / "plg" / "Afiliado" / "OSDE.DBF", "viejo");
  touch(dir / "plg" / "Afiliado" / "PADRON.ZIP",
        storedZip({{"osde.dbf", "nuevo", 0100644},
                   {"../fuera.txt", "escapado", 0100644},
                   {"sub/dentro.txt", "plano", 0100644},
                   {"enlace", "/etc/passwd", 0120777}}));
  touch(dir / "plg" / "Afiliado" / "segundo.zip", storedZip({{"segundo.dbf", "2", 0100644}}));
  EXPECT_EQ(platform().command("7z e \\PLG\\AFILIADO\\*.ZIP -o\\PLG\\AFILIADO -y > nul"), 0);
  fs::path af = dir / "plg" / "Afiliado";
  // Flat, inside the target; the file of another letter case replaced in place; no link.
  EXPECT_EQ(slurp(af / "OSDE.DBF"), "nuevo");
  EXPECT_EQ(slurp(af / "fuera.txt"), "escapado");
  EXPECT_EQ(slurp(af / "dentro.txt"), "plano");
  EXPECT_EQ(slurp(af / "segundo.dbf"), "2");
  EXPECT_FALSE(fs::exists(dir / "plg" / "fuera.txt"));
  EXPECT_FALSE(fs::is_symlink(af / "enlace"));
  for (const auto& e : fs::directory_iterator(af)) {
    EXPECT_FALSE(e.is_symlink()) << e.path();
    EXPECT_FALSE(e.is_directory()) << e.path();
  }
  EXPECT_EQ(platform().command("del \\PLG\\AFILIADO\\*.ZIP > nul"), 0);
  EXPECT_FALSE(fs::exists(af / "PADRON.ZIP"));
  EXPECT_FALSE(fs::exists(af / "segundo.zip"));
  // A damaged archive is reported.
  touch(af / "ROTO.ZIP", "PK\x03\x04 not really");
  EXPECT_NE(platform().command("7z e \\PLG\\AFILIADO\\ROTO.ZIP -o\\PLG\\AFILIADO -y > nul"), 0);
}

// An archive 7z can read only in part (one member's data damaged, 7z ends with status 2)
// leaves behind a fragment of that member and the intact others: none of it may replace
// the registry in use, nor a file that a good archive of the same run has just unpacked.
TEST_F(SuiteLines, RealSevenZipFailureLeavesNothingOfThatArchive) {
  const fs::path af = dir / "plg" / "Afiliado";
  fs::create_directories(af);
  touch(af / "AFIL1.DBF", "el padron bueno");
  touch(af / "A1.ZIP", storedZip({{"AFIL3.DBF", "tres", 0100644}}));
  std::string damaged = storedZip({{"AFIL1.DBF", "un padron nuevo", 0100644},
                                   {"AFIL2.DBF", "dos", 0100644},
                                   {"AFIL3.DBF", "tres roto", 0100644}});
  damaged[30 + 9 + 3] ^= 0x20;  // a byte of AFIL1.DBF's data: its CRC no longer matches
  touch(af / "B2.ZIP", damaged);

  EXPECT_EQ(platform().command("7z e \\PLG\\AFILIADO\\*.ZIP -o\\PLG\\AFILIADO -y > nul"), 2);
  EXPECT_EQ(slurp(af / "AFIL1.DBF"), "el padron bueno");
  EXPECT_EQ(slurp(af / "AFIL3.DBF"), "tres");  // from the good archive, kept
  EXPECT_FALSE(fs::exists(af / "AFIL2.DBF"));
  // The damaged archive stays for the next download; no private folder is left.
  EXPECT_EQ(entries(af), (std::vector<std::string>{"A1.ZIP", "AFIL1.DBF", "AFIL3.DBF", "B2.ZIP"}));
}

}  // namespace
