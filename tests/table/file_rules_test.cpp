// The table layer behind the file layer: a table, memo file or bag reached through a link
// is never opened for writing, COPY FILE puts its copy in place whole or not at all, and a
// FIFO, a sparse memo file or a sparse memory file is refused at once, within bounded
// memory (a child under RLIMIT_AS), instead of hanging or taking what it claims.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "tests/table/table_fixture.h"
#include "xbase/core/error.h"
#include "xbase/platform/platform.h"
#include "xbase/table/commands.h"
#include "xbase/table/memfile.h"
#include "xbase/table/workarea.h"

namespace xb::test {
namespace {

namespace fs = std::filesystem;

// Runs BODY in a child process and returns what it wrote to its end of a pipe ("" when it
// died), waiting on the pipe, not on a clock: a child that hangs is killed once the safety
// limit (far above any healthy run) passes, and the answer says so.
std::string inChild(const std::function<std::string()>& body, rlim_t addressSpace = 0) {
  int p[2];
  if (pipe(p) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(p[0]);
    if (addressSpace != 0) {
      const rlimit r{addressSpace, addressSpace};
      setrlimit(RLIMIT_AS, &r);
    }
    std::string said;
    try {
      said = body();
    } catch (const Error& e) {
      said = e.reportLine();
    } catch (const std::bad_alloc&) {
      said = "out of memory";
    }
    const ssize_t n = write(p[1], said.data(), said.size());
    _exit(n == ssize_t(said.size()) ? 0 : 1);
  }
  close(p[1]);
  std::string said;
  pollfd pf{p[0], POLLIN, 0};
  constexpr int kSafetyLimitMs = 30000;
  for (;;) {
    if (poll(&pf, 1, kSafetyLimitMs) <= 0) {
      kill(child, SIGKILL);
      said = "hung";
      break;
    }
    char buf[512];
    const ssize_t n = read(p[0], buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, size_t(n));
  }
  close(p[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return said;
}

bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

class FileRules : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    dbCreate("memos", {{"ID", 'N', 2, 0}, {"TXT", 'M', 10, 0}});
    useArea("memos", {}, false);
    area().appendBlank();
    area().put("ID", Value::number(1, 2, 0));
    area().put("TXT", Value::text("hola memo"));
    area().indexOn("ID", "ID");
    closeAll();
  }
  // What opening memos read-write (or read-only) says: "" when it opened.
  std::string openMemos(bool readonly) {
    try {
      useArea("memos", {}, false, true, readonly);
      area().goTo(1);
      area().get("TXT");
      closeAll();
      return "";
    } catch (const Error& e) {
      closeAll();
      return e.reportLine();
    }
  }
};

// Each file of a table in turn is a link to a real one elsewhere: opening the table to write
// is refused naming the file, and the real file stays byte for byte; opened read-only the
// table may still be read through a symbolic link.
TEST_F(FileRules, ATableMemoOrBagOnALinkIsNotOpenedForWriting) {
  fs::create_directory(file("elsewhere"));
  for (const char* ext : {".dbf", ".fpt", ".cdx"}) {
    for (const char* kind : {"symlink", "relative", "hardlink"}) {
      SCOPED_TRACE(std::string(ext) + " " + kind);
      const std::string name = file(std::string("memos") + ext);
      const std::string real = file(std::string("elsewhere/memos") + ext);
      fs::copy_file(name, real, fs::copy_options::overwrite_existing);
      const std::string before = readFile(real);
      fs::remove(name);
      if (std::string(kind) == "symlink") fs::create_symlink(real, name);
      else if (std::string(kind) == "relative") fs::create_symlink(std::string("elsewhere/memos") + ext, name);
      else fs::create_hard_link(real, name);
      const std::string said = openMemos(false);
      EXPECT_NE(said.find("Open error"), std::string::npos) << said;
      EXPECT_NE(said.find(std::string("memos") + ext), std::string::npos) << said;
      EXPECT_NE(said.find(std::string(kind) == "hardlink" ? "DOS Error 31" : "DOS Error 40"), std::string::npos)
          << said;
      EXPECT_EQ(readFile(real), before);
      if (std::string(kind) == "symlink") {
        EXPECT_EQ(openMemos(true), "");
      }
      fs::remove(name);
      fs::copy_file(real, name);
    }
  }
}

// COPY FILE onto a link is refused before anything is made; a copy failing at any step (the
// fault double) leaves the old target whole and no temporary, and says so naming it.
TEST_F(FileRules, CopyFileReplacesItsTargetWholeOrNotAtAll) {
  writeFile(file("trova_6.dbf"), "old table");
  writeFile(file("canary.dbf"), "canary");
  fs::create_symlink(file("canary.dbf"), file("linked.dbf"));
  fs::create_hard_link(file("canary.dbf"), file("second.dbf"));
  for (const char* target : {"linked.dbf", "second.dbf"}) {
    try {
      copyFile("memos.dbf", target);
      ADD_FAILURE() << target << " was copied onto";
    } catch (const Error& e) {
      EXPECT_NE(e.reportLine().find(std::string("Create error: ") + target), std::string::npos) << e.reportLine();
    }
  }
  EXPECT_EQ(readFile(file("canary.dbf")), "canary");

  for (sys::FileOp step : {sys::FileOp::CreateNew, sys::FileOp::Copy, sys::FileOp::Sync, sys::FileOp::Close,
                           sys::FileOp::Rename}) {
    SCOPED_TRACE(sys::fileOpName(step));
    auto faulty = std::make_shared<sys::FaultyFiles>();
    faulty->inject({step, "trova_6.dbf.", 1, ENOSPC});
    platform().setFiles(faulty);
    try {
      copyFile("memos.dbf", "trova_6.dbf");
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(e.reportLine().find("trova_6.dbf (DOS Error 28)"), std::string::npos) << e.reportLine();
    }
    platform().setFiles(std::shared_ptr<sys::Files>(std::shared_ptr<void>(), &sys::systemFiles()));
    EXPECT_EQ(faulty->struck(), 1);
    EXPECT_EQ(readFile(file("trova_6.dbf")), "old table");
    EXPECT_FALSE(fs::exists(file("trova_6.dbf.xbcopy")));
  }
  copyFile("memos.dbf", "trova_6.dbf");
  EXPECT_EQ(readFile(file("trova_6.dbf")), readFile(file("memos.dbf")));
}

// RESTORE FROM a FIFO is refused at once, in a child whose answer comes through a pipe.
TEST_F(FileRules, RestoreFromAFifoIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(file("diaria.mem").c_str(), 0600), 0);
  const std::string said = inChild([] {
    restoreMemvars("diaria", false);
    return std::string("restored");
  });
  EXPECT_NE(said.find("Open error"), std::string::npos) << said;
  EXPECT_NE(said.find("diaria.mem"), std::string::npos) << said;
}

// A sparse memory file of 20 GB, and a memo whose block claims nearly 4 GB in a sparse memo
// file of that size, are each refused as damaged by a child that may not take 1 GB.
TEST_F(FileRules, SparseHugeFilesAreRefusedWithinBoundedMemory) {
  if (underAddressSanitizer()) GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
  constexpr rlim_t kLimit = rlim_t(1) << 30;
  writeFile(file("diaria.mem"), "");
  fs::resize_file(file("diaria.mem"), uintmax_t(20) << 30);
  std::string said = inChild([] {
    restoreMemvars("diaria", false);
    return std::string("restored");
  }, kLimit);
  EXPECT_NE(said.find("Corrupted memory file"), std::string::npos) << said;

  std::string memo = readFile(file("memos.fpt"));
  const size_t data = memo.find("hola memo");
  ASSERT_NE(data, std::string::npos);
  memo.replace(data - 4, 4, std::string("\xF0\x00\x00\x00", 4));  // the block's length, big-endian
  writeFile(file("memos.fpt"), memo);
  fs::resize_file(file("memos.fpt"), uintmax_t(4) << 30);
  said = inChild([this] { return openMemos(true); }, kLimit);
  EXPECT_NE(said.find("Corruption detected"), std::string::npos) << said;
  EXPECT_NE(said.find("memos.fpt"), std::string::npos) << said;
}

}  // namespace
}  // namespace xb::test
