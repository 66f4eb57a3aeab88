// Damaged, truncated or missing table files give a clear error naming the file and never a
// crash, a hang or a silent wrong read; reading a damaged table changes nothing on disk.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "tests/table/table_fixture.h"
#include "xbase/core/error.h"
#include "xbase/table/workarea.h"

namespace xb::test {
namespace {

class Corruption : public TableTest {
 public:
  void SetUp() override {
    TableTest::SetUp();
    copyIn("golden", {"tipos.dbf", "tipos.fpt", "tipos.cdx"});
  }
  void patch(const std::string& name, size_t off, std::string bytes) {
    std::string s = readFile(file(name));
    s.replace(off, bytes.size(), bytes);
    writeFile(file(name), s);
  }
  void removeFile(const std::string& name) { std::filesystem::remove(file(name)); }
  void truncate(const std::string& name, size_t len) { std::filesystem::resize_file(file(name), len); }
  // Opens tipos and reads everything, orders included. Returns the error's report line.
  std::string readAll() {
    try {
      int n = useArea("tipos", {}, false);
      WorkArea& wa = area(n);
      for (uint32_t r = 1; r <= wa.lastRec(); ++r) {
        wa.goTo(r);
        for (int i = 1; i <= wa.fieldCount(); ++i) wa.get(i);
      }
      for (int o = 1; o <= wa.ordCount(); ++o) {
        wa.setOrder(o);
        uint32_t steps = 0;
        for (wa.goTop(); !wa.eof() && steps <= wa.lastRec(); wa.skip()) ++steps;
      }
      closeAll();
      return "";
    } catch (const Error& e) {
      closeAll();
      return e.reportLine();
    }
  }
};

TEST_F(Corruption, DamagedHeadersAreReportedWithTheFileName) {
  struct Case {
    const char* what;
    std::function<void(Corruption&)> damage;
    const char* error;  // beginning of the report line; "" = still readable
  } cases[] = {
      {"header cut short", [](Corruption& t) { t.truncate("tipos.dbf", 20); }, "Error DBFCDX/1012  Corruption detected"},
      {"descriptors cut", [](Corruption& t) { t.truncate("tipos.dbf", 300); }, "Error DBFCDX/1012  Corruption detected"},
      {"unknown version", [](Corruption& t) { t.patch("tipos.dbf", 0, "\x42"); }, "Error DBFCDX/1012"},
      {"record length lies", [](Corruption& t) { t.patch("tipos.dbf", 10, "\x50"); }, "Error DBFCDX/1012"},
      {"header length lies", [](Corruption& t) { t.patch("tipos.dbf", 8, std::string("\xFF\x7F", 2)); }, "Error DBFCDX/1012"},
      {"field of length 0", [](Corruption& t) { t.patch("tipos.dbf", 32 + 16, std::string(1, '\0')); }, "Error DBFCDX/1012"},
      {"unknown field type", [](Corruption& t) { t.patch("tipos.dbf", 32 + 11, "?"); }, "Error DBFCDX/1012"},
      // The header counts 60 records of 156 bytes after 578 bytes of header.
      {"last record cut", [](Corruption& t) { t.truncate("tipos.dbf", 578 + 156 * 59 + 70); },
       "Error DBFCDX/1012  Corruption detected: "},
      {"last records gone", [](Corruption& t) { t.truncate("tipos.dbf", 578 + 156 * 58); },
       "Error DBFCDX/1012  Corruption detected: "},
      {"end byte gone", [](Corruption& t) { t.truncate("tipos.dbf", 578 + 156 * 60); }, ""},
      {"count below the records held", [](Corruption& t) { t.patch("tipos.dbf", 4, std::string("\x3A\0\0\0", 4)); }, ""},
      {"memo block beyond the file", [](Corruption& t) { t.patch("tipos.dbf", 578 + 1 + 1 + 7 + 40 + 6 + 12 + 10 + 18 + 8 + 1, "     99999"); },
       "Error DBFCDX/1012  Corruption detected: "},
      {"memo length beyond the file", [](Corruption& t) { t.patch("tipos.fpt", 1024 + 4, std::string("\x7F\xFF\xFF\xFF", 4)); },
       "Error DBFCDX/1012  Corruption detected: "},
      {"memo block size 0", [](Corruption& t) { t.patch("tipos.fpt", 4, std::string(4, '\0')); }, "Error DBFCDX/1012"},
      {"memo file missing", [](Corruption& t) { t.removeFile("tipos.fpt"); },
       "Error DBFCDX/1002  Open error: "},
  };
  for (const auto& c : cases) {
    copyIn("golden", {"tipos.dbf", "tipos.fpt", "tipos.cdx"});
    c.damage(*this);
    std::string got = readAll();
    if (std::string(c.error).empty()) {
      EXPECT_EQ(got, "") << c.what;
    } else {
      EXPECT_EQ(got.substr(0, std::strlen(c.error)), c.error) << c.what << ": " << got;
      EXPECT_NE(got.find("tipos."), std::string::npos) << c.what << ": " << got;
    }
  }
  // A count below what the file holds: the file's records count, as when a writer died
  // between adding its record and raising the count.
  copyIn("golden", {"tipos.dbf", "tipos.fpt", "tipos.cdx"});
  patch("tipos.dbf", 4, std::string("\x3A\0\0\0", 4));
  useArea("tipos", {}, false);
  EXPECT_EQ(area().lastRec(), 60u);
}

// Another workstation appending to a shared table grows the file before it raises the
// header's count: opened meanwhile, the table is never taken for one cut short.
TEST_F(Corruption, ATableBeingAppendedToElsewhereIsNeverShort) {
  dbCreate("live", {{"CODE", 'C', 40, 0}});
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    int rc = 0;
    try {
      resetRuntime();
      rt().set.defaultDir = dir_;
      WorkArea& wa = openArea("live", {}, /*shared=*/true);
      for (int i = 0; i < 3000 && rc == 0; ++i) {
        if (!wa.appendBlank()) rc = 3;
        else wa.put("CODE", Value::text("sale " + std::to_string(i)));
      }
      closeAll();
    } catch (...) {
      rc = 2;
    }
    _exit(rc);
  }
  int opened = 0, status = 0;
  std::string refused;
  while (waitpid(other, &status, WNOHANG) == 0) {
    try {
      openArea("live", {}, /*shared=*/true).close();
      ++opened;
    } catch (const Error& e) {
      refused = e.reportLine();
      break;
    }
  }
  if (!refused.empty()) waitpid(other, &status, 0);
  EXPECT_EQ(refused, "") << "after " << opened << " openings";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(openArea("live", {}, true).lastRec(), 3000u);
}

TEST_F(Corruption, MissingTableIsAnOpenError) {
  try {
    useArea("missing");
    FAIL() << "opened";
  } catch (const Error& e) {
    EXPECT_EQ(e.subsystem, "DBFCDX");
    EXPECT_EQ(e.subCode, 1001);
    EXPECT_EQ(e.genCode, eg::Open);
    EXPECT_EQ(e.osCode, 2);
    std::string line = e.reportLine();
    EXPECT_EQ(line.rfind("Error DBFCDX/1001  Open error: ", 0), 0u) << line;
    EXPECT_NE(line.find("missing.dbf (DOS Error 2)"), std::string::npos) << line;
  }
  EXPECT_EQ(workAreas().current().used(), false);
}

TEST_F(Corruption, FlippedBytesNeverCrashAndNeverWrite) {
  const char* files[] = {"tipos.dbf", "tipos.fpt", "tipos.cdx"};
  uint32_t seed = 12345;
  for (int round = 0; round < 240; ++round) {
    const std::string name = files[round % 3];
    copyIn("golden", {"tipos.dbf", "tipos.fpt", "tipos.cdx"});
    std::string bytes = readFile(file(name));
    seed = seed * 1103515245u + 12345u;
    // Headers are where damage matters most: half the flips land in the first 1 KB.
    size_t limit = (round / 3) % 2 ? bytes.size() : std::min<size_t>(bytes.size(), 1024);
    size_t pos = (seed >> 8) % limit;
    bytes[pos] = char(bytes[pos] ^ (1 + (seed >> 24) % 255));
    writeFile(file(name), bytes);
    std::string before[3];
    for (int i = 0; i < 3; ++i) before[i] = readFile(file(files[i]));
    std::string got = readAll();  // an error or a read: both fine, a crash is not
    if (!got.empty()) {
      EXPECT_EQ(got.rfind("Error ", 0), 0u) << got;
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(readFile(file(files[i])), before[i]) << files[i] << " changed by a read";
  }
}

}  // namespace
}  // namespace xb::test
