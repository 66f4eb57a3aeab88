// Downloaded archives unpacked with the real 7z: a registry's archives into its folder under
// the data root, each deleted only once it unpacked, and the price archive kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "products_fixture.h"
#include "tolvo/products/products.h"
#include "xbase/core/text.h"
#include "xbase/platform/platform.h"
#include "xbase/term/console.h"

namespace tolvo::test {
namespace {

namespace fs = std::filesystem;

bool have7z() { return std::system("command -v 7z >/dev/null 2>&1") == 0; }

class ProcesaZipTest : public ProductsTest {
 protected:
  void SetUp() override {
    ProductsTest::SetUp();
    if (!have7z()) {
      // CI installs p7zip-full: there a missing 7z is a failure, not a reason to skip.
      if (std::getenv("CI")) FAIL() << "7z is not installed";
      GTEST_SKIP() << "7z is not installed";
    }
    xb::platform().setPrograms(xb::sys::systemPrograms());
    root = dir / "PLG";
    fs::create_directories(root / "AFILIADO");
    setenv("PLG_ROOT", root.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("PLG_ROOT");
    ProductsTest::TearDown();
  }
  static void write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // Packs FILES (written in a scratch folder, where SHAPE may then change them) into
  // ARCHIVE with 7z.
  void pack(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& files,
            const std::function<void(const fs::path&)>& shape = {}) {
    const fs::path scratch = dir / ("scratch_" + archive.filename().string());
    fs::create_directories(scratch);
    std::string names;
    for (const auto& [name, bytes] : files) {
      write(scratch / name, bytes);
      names += " " + name;
    }
    if (shape) shape(scratch);
    const std::string cmd = "cd " + scratch.string() + " && 7z a -tzip " + archive.string() + names + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    fs::remove_all(scratch);
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path root;
};

TEST_F(ProcesaZipTest, RegistryArchivesUnpackAndOnlyTheGoodOnesGo) {
  const fs::path reg = root / "AFILIADO";
  pack(reg / "OSDE.ZIP", {{"OSDE.DBF", "osde"}, {"OSDE.CDX", "bag"}});
  pack(reg / "pami.zip", {{"pami.dbf", "pami"}});  // lower case, as some downloads name it
  write(reg / "ROTO.ZIP", "PK\x03\x04 this download was cut short");
  write(reg / "OSDE.DBF", "the old registry");
  xb::console().say(5, 5, "pantalla del programa");
  const std::string before = xb::console().saveScreen();
  keys->keepAll = true;

  PROCESA_ZIP("A");

  EXPECT_EQ(slurp(reg / "OSDE.DBF"), "osde");
  EXPECT_EQ(slurp(reg / "OSDE.CDX"), "bag");
  EXPECT_EQ(slurp(reg / "pami.dbf"), "pami");
  EXPECT_FALSE(fs::exists(reg / "OSDE.ZIP"));
  EXPECT_FALSE(fs::exists(reg / "pami.zip"));
  EXPECT_TRUE(fs::exists(reg / "ROTO.ZIP")) << "a damaged archive must stay for the next try";
  // Nothing lands beside the registry or in the working directory.
  for (const auto& e : fs::directory_iterator(root)) EXPECT_EQ(e.path().filename(), "AFILIADO");
  EXPECT_FALSE(fs::exists(dir / "pami.dbf"));

  EXPECT_EQ(xb::console().saveScreen(), before);
  bool sawBox = false;
  for (const auto& s : keys->seen)
    sawBox |= s.rowText(12).find("Descompactando Archivos de Afiliados...") != std::string::npos;
  EXPECT_TRUE(sawBox);
  ASSERT_GE(keys->tones.size(), 3u);
  EXPECT_EQ(keys->tones[keys->tones.size() - 2].freq, 3000);
  EXPECT_EQ(keys->tones.back().freq, 1000);
}

TEST_F(ProcesaZipTest, PriceArchiveUnpacksHereAndStays) {
  pack(dir / "alt.zip", {{"ALT.DBF", "precios"}});
  PROCESA_ZIP("P");
  EXPECT_EQ(slurp(dir / "ALT.DBF"), "precios");
  EXPECT_TRUE(fs::exists(dir / "alt.zip"));
}

TEST_F(ProcesaZipTest, EveryKindItsFolderAndOtherKindsNothing) {
  const std::pair<const char*, const char*> kinds[] = {
      {"V", "VADEMECU"}, {"M", "MEDICOS"}, {"C", "CLINICAS"}, {"N", "NORMAS"}};
  for (const auto& [que, folder] : kinds) {
    fs::create_directories(root / folder);
    pack(root / folder / "X.ZIP", {{std::string(folder) + ".DBF", folder}});
    PROCESA_ZIP(que);
    EXPECT_EQ(slurp(root / folder / (std::string(folder) + ".DBF")), folder);
    EXPECT_FALSE(fs::exists(root / folder / "X.ZIP")) << que;
  }
  pack(root / "AFILIADO" / "Y.ZIP", {{"Y.DBF", "y"}});
  const std::string before = xb::console().saveScreen();
  keys->tones.clear();
  for (const char* que : {"X", "", "p"}) PROCESA_ZIP(que);
  EXPECT_TRUE(fs::exists(root / "AFILIADO" / "Y.ZIP"));
  EXPECT_TRUE(keys->tones.empty());
  EXPECT_EQ(xb::console().saveScreen(), before);
}

// A price archive is downloaded data: one that unpacks past its size limit (twenty times
// the archive, at least 64 MB) or carries a program the suite runs by name settles nothing,
// and a member that was executable settles as a plain file, so nothing it brings runs.
TEST_F(ProcesaZipTest, PriceArchiveSettlesNoFloodAndNoProgram) {
  const auto executable = [](const fs::path& p) {
    return (fs::status(p).permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
           fs::perms::none;
  };
  const auto setExec = [](const std::string& name) {
    return [name](const fs::path& scratch) { fs::permissions(scratch / name, fs::perms(0755)); };
  };
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> members;
    std::function<void(const fs::path&)> shape;
    bool settles;
  };
  const Case cases[] = {
      // 100 MB of zeros pack into a few hundred KB: far more than 20 times the archive.
      {"members past the limit",
       {{"ALT.DBF", "nuevo"}, {"CEROS.DBF", ""}},
       [](const fs::path& scratch) { fs::resize_file(scratch / "CEROS.DBF", std::uintmax_t{100} << 20); },
       false},
      {"a member named plancon", {{"ALT.DBF", "nuevo"}, {"plancon", "#!/bin/sh\necho plantado\n"}},
       setExec("plancon"), false},
      {"a member named like 7z with an extension", {{"ALT.DBF", "nuevo"}, {"7Z.EXE", "MZ"}}, {}, false},
      {"an executable member", {{"ALT.DBF", "nuevo"}}, setExec("ALT.DBF"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(dir / "ALT.DBF", "los precios de ayer");
    write(dir / "canario", "intacto");
    pack(dir / "ALT.ZIP", c.members, c.shape);
    PROCESA_ZIP("P");
    EXPECT_EQ(slurp(dir / "ALT.DBF"), c.settles ? "nuevo" : "los precios de ayer");
    EXPECT_FALSE(executable(dir / "ALT.DBF"));
    EXPECT_EQ(slurp(dir / "canario"), "intacto");
    EXPECT_TRUE(fs::exists(dir / "ALT.ZIP"));  // the price archive stays
    // Nothing else of the archive, and no private folder, is left here.
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "ALT.DBF" || name == "canario" || name == "ALT.ZIP" || name == "PLG" || name == "fecha.dbf")
          << name;
    }
    fs::remove(dir / "ALT.ZIP");
  }
}

}  // namespace
}  // namespace tolvo::test
