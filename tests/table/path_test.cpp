// Table names as the suite spells them (any letter case) and names taken from table data,
// which must not leave their directory.
#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"
#include <cstdlib>
#include <optional>

#include "xbase/core/error.h"
#include "xbase/table/commands.h"
#include "xbase/table/path.h"

namespace xb::test {
namespace {

class PathNames : public TableTest {};

TEST_F(PathNames, FindsFilesWhateverTheCase) {
  std::filesystem::create_directories(file("Sub"));
  writeFile(file("CONSOLID.DBF"), "x");
  writeFile(file("Sub/lower.cdx"), "x");
  struct Case {
    const char* name;
    const char* ext;
    const char* found;  // relative to the scratch directory; "" = not there
  } cases[] = {{"consolid", ".dbf", "CONSOLID.DBF"}, {"Consolid.Dbf", "", "CONSOLID.DBF"},
               {"sub/LOWER", ".cdx", "Sub/lower.cdx"}, {"SUB/lower.CDX", ".dbf", "Sub/lower.cdx"},
               {"missing", ".dbf", ""}};
  for (const auto& c : cases) {
    std::string got = path::resolve(c.name, c.ext);
    if (*c.found) EXPECT_EQ(got, file(c.found)) << c.name;
    else EXPECT_FALSE(path::exists(got)) << c.name;
  }
  // A missing file keeps the name as written, with the default extension, for creating it.
  EXPECT_EQ(path::resolve("nuevo", ".dbf"), file("nuevo.dbf"));
}

TEST_F(PathNames, NamesFromDataStayInTheirDirectory) {
  EXPECT_EQ(path::safeJoin("/data", "trova_1.txt"), "/data/trova_1.txt");
  EXPECT_EQ(path::safeJoin("/data/", " sub/x.dbf "), "/data/sub/x.dbf");
  EXPECT_EQ(path::safeJoin("/data", "a..b.txt"), "/data/a..b.txt");
  for (const char* bad : {"../etc/passwd", "/etc/passwd", "sub/../../x", "..", "   "}) {
    EXPECT_THROW(path::safeJoin("/data", bad), Error) << bad;
  }
}

// Sets an environment variable for the scope, restoring the old value.
class EnvGuard {
 public:
  EnvGuard(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~EnvGuard() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// The suite's "\PLG\" and a branch's drive F: as two directories of the scratch folder.
class SuitePaths : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    namespace fs = std::filesystem;
    fs::create_directories(file("plg/Vademecu"));
    fs::create_directories(file("drivef/Suc2"));
    plg_.emplace("PLG_ROOT", file("plg"));
    drive_.emplace("XB_DRIVE_F", file("drivef"));
    unsetenv("XB_DRIVE_G");
  }
  void TearDown() override {
    closeAll();
    plg_.reset();
    drive_.reset();
    TableTest::TearDown();
  }
  std::optional<EnvGuard> plg_, drive_;
};

TEST_F(SuitePaths, TablesBagsAndFilesReachTheDataRootAndMappedDrives) {
  dbCreate("\\PLG\\VADEMECU\\VADE", {{"CODIGO", 'C', 7, 0}});
  EXPECT_TRUE(path::exists(file("plg/Vademecu/VADE.dbf")));
  dbCreate("F:\\SUC2\\PRODUCTO", {{"CODIGO", 'C', 7, 0}});
  EXPECT_TRUE(path::exists(file("drivef/Suc2/PRODUCTO.dbf")));

  EXPECT_TRUE(fileExists("\\plg\\vademecu\\vade.dbf"));
  EXPECT_TRUE(fileExists("c:\\PLG\\Vademecu\\*.DBF"));
  EXPECT_TRUE(fileExists("f:\\suc2\\producto.DBF"));
  EXPECT_FALSE(fileExists("F:\\SUC2\\OTRO.DBF"));

  ASSERT_GT(useArea("F:\\SUC2\\PRODUCTO", "PRODUCTO"), 0);
  area().indexOn("CODIGO", "CODIGO", "F:\\SUC2\\PRODUCTO");
  EXPECT_TRUE(path::exists(file("drivef/Suc2/PRODUCTO.cdx")));
  area().ordListClear();
  area().ordListAdd("f:\\suc2\\producto");
  EXPECT_EQ(area().ordName(1), "CODIGO");
  area().setIndex({"F:\\Suc2\\Producto.CDX"});
  EXPECT_EQ(area().ordCount(), 1);
  closeAll();

  copyFile("\\PLG\\VADEMECU\\VADE.DBF", "F:\\SUC2\\COPIA.DBF");
  EXPECT_EQ(readFile(file("drivef/Suc2/COPIA.DBF")), readFile(file("plg/Vademecu/VADE.dbf")));
  EXPECT_EQ(fileErase("f:\\SUC2\\copia.dbf"), 0);
  EXPECT_FALSE(path::exists(file("drivef/Suc2/COPIA.DBF")));
}

TEST_F(SuitePaths, AnUnmappedDriveIsAMissingFileNeverTheRoot) {
  EXPECT_FALSE(fileExists("G:\\ETC\\PASSWD"));
  EXPECT_FALSE(fileExists("G:\\*.*"));
  EXPECT_EQ(fileErase("G:\\SUC3\\X.DBF"), -1);
  EXPECT_EQ(fileError(), 3);
  try {
    useArea("G:\\SUC3\\PRODUCTO");
    ADD_FAILURE() << "opened";
  } catch (const Error& e) {
    EXPECT_EQ(e.genCode, eg::Open);
    EXPECT_EQ(e.fileName, "G:\\SUC3\\PRODUCTO.dbf");
  }
}

TEST_F(SuitePaths, NamesFromTableDataAreFollowedOnlyWhereTheyMayGo) {
  writeFile(file("plg/Vademecu/VADE.DBF"), "x");
  writeFile(file("drivef/Suc2/PRODUCTO.DBF"), "x");
  struct Case {
    const char* name;
    const char* found;  // relative to the scratch directory; nullptr = refused
  } cases[] = {
      {"F:\\SUC2\\PRODUCTO", "drivef/Suc2/PRODUCTO.DBF"},
      {"  f:\\suc2\\producto  ", "drivef/Suc2/PRODUCTO.DBF"},
      {"\\PLG\\VADEMECU\\VADE", "plg/Vademecu/VADE.DBF"},
      {"nuevo", "nuevo.dbf"},
      {"G:\\SUC3\\PRODUCTO", nullptr},             // no setting maps G:
      {"F:\\SUC2\\..\\..\\etc\\passwd", nullptr},  // climbs out
      {"..\\x", nullptr},
      {"\\etc\\passwd", nullptr},                  // a root of no mapped place
      {"/etc/passwd", nullptr},
      {"F:\\SUC2\\*", nullptr},                    // wildcards
      {"F:\\SUC2\\PROD?CTO", nullptr},
      {"F:\\SUC2\\PRO\x01" "DUCTO", nullptr},     // control bytes
      {"F:\\SUC2\\PRO\nDUCTO", nullptr},
      {"", nullptr},
      {"   ", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> got = path::dataFile(c.name, ".dbf");
    if (c.found) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, file(c.found));
    } else {
      EXPECT_FALSE(got.has_value()) << *got;
    }
  }
}

}  // namespace
}  // namespace xb::test

namespace xb::test {
namespace {

// A branch's DIRECTORIO is the pharmacy's own setting: a relative name that climbs out of
// the working directory and a rooted one are followed as they are written; only what
// names no place here is refused.
TEST_F(SuitePaths, ConfiguredNamesAreFollowedWhereverTheyPoint) {
  writeFile(file("plg/Vademecu/VADE.DBF"), "x");
  writeFile(file("drivef/Suc2/PRODUCTO.DBF"), "x");
  std::filesystem::create_directories(file("farmacia"));
  std::filesystem::create_directories(file("Suc3"));
  std::filesystem::create_directories(file("Suc4"));
  writeFile(file("Suc3/PRODUCTO.DBF"), "x");
  writeFile(file("Suc4/producto.dbf"), "x");
  rt().set.defaultDir = file("farmacia");
  std::string rooted = file("SUC4/PRODUCTO");
  for (char& c : rooted)
    if (c == '/') c = '\\';
  struct Case {
    std::string name;
    const char* found;  // relative to the scratch directory; nullptr = refused
  } cases[] = {
      {"..\\SUC3\\PRODUCTO", "Suc3/PRODUCTO.DBF"},
      {"  ..\\suc3\\producto  ", "Suc3/PRODUCTO.DBF"},
      {rooted, "Suc4/producto.dbf"},  // absolute on this machine
      {"F:\\SUC2\\PRODUCTO", "drivef/Suc2/PRODUCTO.DBF"},
      {"\\PLG\\VADEMECU\\VADE", "plg/Vademecu/VADE.DBF"},
      {"G:\\SUC3\\PRODUCTO", nullptr},  // no setting maps G:
      {"..\\SUC3\\*", nullptr},         // wildcards
      {"..\\SUC3\\PRO\x01" "DUCTO", nullptr},
      {"", nullptr},
      {"   ", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> got = path::configuredFile(c.name, ".dbf");
    if (c.found) {
      ASSERT_TRUE(got.has_value());
      EXPECT_TRUE(std::filesystem::equivalent(*got, file(c.found))) << *got;
    } else {
      EXPECT_FALSE(got.has_value()) << *got;
    }
  }
  // A branch table that is not there names no file.
  std::optional<std::string> missing = path::configuredFile("..\\SUC9\\PRODUCTO", ".dbf");
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(path::exists(*missing));
}

}  // namespace
}  // namespace xb::test
