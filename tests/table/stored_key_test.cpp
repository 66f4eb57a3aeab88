// The key and FOR texts of a bag come from the file: opening the table computes keys with
// them and does nothing else. A text that would call a routine, touch a file, a table or a
// setting, assign, read a variable or run a macro makes the bag damaged: the open fails with
// the bag's corruption error and nothing of the text runs. Every bag of the golden sets opens.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <new>

#include "tests/support/bag_patch.h"
#include "tests/table/table_fixture.h"
#include "tools/dbfdump/dump.h"
#include "xbase/core/error.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/functions.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/workarea.h"

namespace xb::test {
namespace {

class StoredKey : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    copyIn("golden", {"tipos.dbf", "tipos.fpt", "tipos.cdx"});
    writeFile(file("victim.txt"), "keep me");
    // The application's routines, as the tools module registers them: each one called
    // counts, and RUN2 leaves its mark in the folder as the shell command would.
    registerFunction("RUN2", [this](std::span<Value>) {
      ++calls_;
      writeFile(file("X"), "");
      return Value::logical(true);
    });
    registerFunction("PUTLOGTXT", [this](std::span<Value>) {
      ++calls_;
      return Value::logical(true);
    });
  }
  // Opens tipos with its production bag; the report line of the error, "" when it opened.
  std::string open() {
    try {
      useArea("tipos", {}, false);
      closeAll();
      return "";
    } catch (const Error& e) {
      closeAll();
      return e.reportLine();
    }
  }
  void patch(const std::string& key, const std::string& forText = {}) {
    std::string b = readFile(file("tipos.cdx"));
    ASSERT_TRUE(xbtest::patchTagTexts(b, "codigo", key, forText));
    writeFile(file("tipos.cdx"), b);
  }
  int calls_ = 0;
};

TEST_F(StoredKey, AForbiddenTextIsTheBagsCorruptionAndRunsNothing) {
  struct Case {
    const char* what;
    const char* key;
    const char* forText;
  } const cases[] = {
      {"a routine of the application", R"(iif(run2("touch X"), codigo, codigo))", ""},
      {"a routine in the FOR text", "codigo", R"(putlogtxt("log.txt", "x"))"},
      {"a built-in the application replaced", "upper(codigo)", ""},
      {"FERASE", R"(iif(ferase("victim.txt") = 0, codigo, codigo))", ""},
      {"__COPYFILE", R"(iif(__copyfile("tipos.dbf", "copia.dbf") = nil, codigo, codigo))", ""},
      {"FIELDPUT", R"(iif(fieldput(2, "ZZ") = nil, codigo, codigo))", ""},
      {"DBAPPEND", "iif(dbappend() = nil, codigo, codigo)", ""},
      {"SET()", "iif(set(_SET_EXACT, .T.) = nil, codigo, codigo)", ""},
      {"an assignment", R"(codigo := "ZZ")", ""},
      {"an assignment in parentheses", R"((mvar := ferase("victim.txt"), codigo))", ""},
      {"a macro", "&mcmd", ""},
      {"TYPE()", R"k(iif(type("ferase('victim.txt')") = "N", codigo, codigo))k", ""},
      {"a memory variable", "codigo + mvar", ""},
      {"M->", "codigo + m->mvar", ""},
      {"another alias", "tipos->codigo", ""},
      {"an alias expression", R"(tipos->(ferase("victim.txt")))", ""},
      {"a function the runtime lacks", "descend(codigo)", ""},
      {"an empty text (zeros in the header)", "", ""},
      {"a text that does not compile", "codigo +", ""},
  };
  const bool exact = rt().set.exact;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    copyIn("golden", {"tipos.dbf", "tipos.fpt", "tipos.cdx"});
    if (std::string(c.what) == "a built-in the application replaced")
      registerFunction("UPPER", [this](std::span<Value> a) {
        ++calls_;
        return a[0];
      });
    memvars().assign("MVAR", Value::text("x"));
    memvars().assign("MCMD", Value::text(R"(ferase("victim.txt"))"));
    patch(c.key, c.forText);
    const std::string dbf = readFile(file("tipos.dbf"));
    const std::string got = open();
    EXPECT_EQ(got.rfind("Error DBFCDX/1012  Corruption detected: ", 0), 0u) << got;
    EXPECT_NE(got.find("tipos.cdx"), std::string::npos) << got;
    EXPECT_EQ(calls_, 0);
    EXPECT_FALSE(std::filesystem::exists(file("X")));
    EXPECT_FALSE(std::filesystem::exists(file("copia.dbf")));
    EXPECT_EQ(readFile(file("victim.txt")), "keep me");
    EXPECT_EQ(readFile(file("tipos.dbf")), dbf);
    EXPECT_EQ(rt().set.exact, exact);
  }
}

// Runs FN in a forked child whose address space is capped at LIMIT bytes and returns what FN
// answered there: an allocation beyond the cap fails the child ("bad_alloc"), never the
// machine. The address sanitizer reserves far more than any cap, so its build runs uncapped.
std::string inCappedChild(const std::function<std::string()>& fn, rlim_t limit) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(fds[0]);
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit cap{limit, limit};
    ::setrlimit(RLIMIT_AS, &cap);
#else
    (void)limit;
#endif
    std::string r;
    try {
      r = fn();
    } catch (const std::bad_alloc&) {
      r = "bad_alloc";
    } catch (...) {
      r = "another exception";
    }
    const bool written = ::write(fds[1], r.data(), r.size()) == ssize_t(r.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) got += " (child ended badly)";
  return got;
}

// Keys and FOR texts that would make the open allocate without bound, read a memo of any
// length, or run out of stack: each is the bag's corruption, found at open in a child held
// to 512 MB, with nothing else touched.
TEST_F(StoredKey, AHostileKeyIsRefusedWithinBoundedMemory) {
  std::string joins = "space(67108864)";
  for (int i = 1; i < 31; ++i) joins += "+space(67108864)";
  const std::string deep = std::string(210, '(') + "codigo" + std::string(210, ')');
  struct Case {
    const char* what;
    std::string key;
    std::string forText;
  } const cases[] = {
      {"a pad to 64 MB", "padr(codigo, 67108864)", ""},
      {"31 texts of 64 MB joined", joins, ""},
      {"texts at the cap joined", "left(space(65536) + space(65536), 7)", ""},
      {"texts at the cap joined with -", "left(space(65536) - space(65536), 7)", ""},
      {"a memo field as the key", "notas", ""},
      {"a memo field cut to the key", "left(notas, 7)", ""},
      {"a memo field in the FOR", "codigo", "len(notas) > 0"},
      {"a key longer than the tag's", "codigo + codigo", ""},
      {"a FOR that is not logical", "codigo", "codigo"},
      {"an array", "{codigo}[1]", ""},
      {"a code block", "eval({|| codigo})", ""},
      {"a text nested too deep", deep, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    copyIn("golden", {"tipos.dbf", "tipos.fpt", "tipos.cdx"});
    patch(c.key, c.forText);
    const std::string dbf = readFile(file("tipos.dbf"));
    const std::string got = inCappedChild([this] { return open(); }, rlim_t(512) << 20);
    EXPECT_EQ(got.rfind("Error DBFCDX/1012  Corruption detected: ", 0), 0u) << got;
    EXPECT_NE(got.find("tipos.cdx"), std::string::npos) << got;
    EXPECT_EQ(readFile(file("victim.txt")), "keep me");
    EXPECT_EQ(readFile(file("tipos.dbf")), dbf);
  }
}

// dbfdump opens bags the same way: dumping a table whose bag holds such a text fails as a
// damaged bag and runs nothing.
TEST_F(StoredKey, DbfdumpRunsNothingEither) {
  patch(R"(iif(ferase("victim.txt") = 0, codigo, codigo))");
  for (const std::vector<std::string>& bags : {std::vector<std::string>{}, std::vector<std::string>{"tipos.cdx"}}) {
    try {
      dbfdump::dump({.dir = dir_, .table = "tipos", .bags = bags, .keys = false, .probes = {}});
      ADD_FAILURE() << "dumped";
    } catch (const Error& e) {
      EXPECT_EQ(e.reportLine().rfind("Error DBFCDX/1012  Corruption detected: ", 0), 0u) << e.reportLine();
    }
    closeAll();
  }
  EXPECT_EQ(readFile(file("victim.txt")), "keep me");
}

// The built-ins a stored text may call all work in a key, fields named bare or with FIELD->
// (the key cut to the tag's seven bytes).
TEST_F(StoredKey, TheAllowedBuiltinsOpen) {
  patch("left(iif(deleted(), space(2), padl(alltrim(trim(lower(upper(left(right(substr(codigo, 1), 4), 3))))), 3))"
        " + strzero(recno(), 5) + str(val(\"12\"), 2) + dtos(fecha) + dtoc(field->fecha) + padr(letra, 2), 7)",
        "recno() > 0 .and. !deleted()");
  EXPECT_EQ(open(), "");
  for (std::string_view f : storedFunctions()) EXPECT_TRUE(isStoredFunction(f)) << f;
  EXPECT_TRUE(isStoredFunction("upper"));
  EXPECT_FALSE(isStoredFunction("FERASE"));
}

// INDEX ON writes texts the bag is opened with again: one that could not be is refused
// before anything is written.
TEST_F(StoredKey, IndexOnRefusesAKeyTheBagCouldNotBeOpenedWith) {
  useArea("tipos", {}, false);
  const std::string bag = readFile(file("tipos.cdx"));
  EXPECT_THROW(area().indexOn(R"(iif(run2("touch X"), codigo, codigo))", "BAD"), Error);
  EXPECT_THROW(area().indexOn("codigo", "BAD", {}, R"(ferase("victim.txt") = 0)"), Error);
  closeAll();
  EXPECT_EQ(calls_, 0);
  EXPECT_EQ(readFile(file("victim.txt")), "keep me");
  EXPECT_EQ(readFile(file("tipos.cdx")), bag);
}

// A key longer than a bag holds is cut to the longest, as the engine cuts it: the tag so
// made opens again, its keys of that length. Below the longest, a longer key is damage.
TEST_F(StoredKey, AKeyCutToTheLongestABagHoldsOpensAgain) {
  useArea("tipos", {}, false);
  area().indexOn("padr(nombre, 300)", "LARGA");
  closeAll();
  ASSERT_EQ(open(), "");
  useArea("tipos", {}, false);
  const int larga = area().ordNumber("LARGA");
  ASSERT_GT(larga, 0);
  EXPECT_EQ(area().orderKeyLength(larga), 240);
  closeAll();
}

// Every bag of the golden sets opens with its table, every tag made an order.
TEST_F(StoredKey, EveryGoldenBagOpens) {
  struct Set {
    const char* sub;
    const char* table;
    const char* extraBag;
  } const sets[] = {
      {"golden", "grande", ""}, {"golden", "hist", ""},  {"golden", "movim", "movim2"},
      {"golden", "tipos", ""},  {"golden", "vacia", ""}, {"formats", "sample", ""},
  };
  for (const Set& s : sets) {
    SCOPED_TRACE(s.table);
    for (const char* ext : {".dbf", ".fpt", ".cdx"})
      if (std::filesystem::exists(dataPath(std::string(s.sub) + "/" + s.table + ext)))
        copyIn(s.sub, {std::string(s.table) + ext});
    if (*s.extraBag) copyIn(s.sub, {std::string(s.extraBag) + ".cdx"});
    ASSERT_NO_THROW({
      useArea(s.table, {}, false);
      if (*s.extraBag) area().ordListAdd(s.extraBag);
    });
    EXPECT_GT(area().ordCount(), 0);
    closeAll();
  }
  // The bags of the bag tests, without their table here: one of NAME C(10) and ID N(6), the
  // fields they were built on.
  dbCreate(file("names"), {{"NAME", 'C', 10, 0}, {"ID", 'N', 6, 0}});
  for (const char* bag : {"big", "big_fresh"}) {
    SCOPED_TRACE(bag);
    std::filesystem::copy_file(std::string(XB_TEST_DATA) + "/cdx/" + bag + ".cdx", file(std::string(bag) + ".cdx"),
                               std::filesystem::copy_options::overwrite_existing);
    useArea("names", {}, false);
    EXPECT_NO_THROW(area().ordListAdd(std::string(bag) + ".cdx"));
    EXPECT_EQ(area().ordCount(), 3);
    closeAll();
  }
}

}  // namespace
}  // namespace xb::test
