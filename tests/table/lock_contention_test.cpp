// Shared use: record, file and append locks and the open modes exclude each other between
// work areas of one process and between processes, at the byte offsets the engine uses.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "lock_waiters.h"
#include "tests/table/table_fixture.h"
#include "xbase/core/runtime.h"
#include "xbase/table/run_lock.h"
#include "xbase/table/workarea.h"

namespace xb::test {
namespace {

class LockContention : public TableTest {
 protected:
  void makeTable(const char* name, int records) {
    dbCreate(name, {{"N", 'N', 10, 0}, {"T", 'C', 5, 0}});
    useArea(name, {}, false);
    for (int i = 0; i < records; ++i) {
      area().appendBlank();
      area().put("N", Value::number(0, 10, 0));
    }
    closeAll();
  }
  // Whether another open file description holds a lock on byte OFF of PATH.
  bool byteLocked(const std::string& p, int64_t off) {
    int fd = ::open(p.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off;
    fl.l_len = 1;
    ::fcntl(fd, F_OFD_GETLK, &fl);
    ::close(fd);
    return fl.l_type != F_UNLCK;
  }
};

TEST_F(LockContention, FourProcessesCountUnderFileLock) {
  makeTable("cnt", 1);
  std::vector<pid_t> kids;
  for (int k = 0; k < 4; ++k) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int rc = 0;
      try {
        resetRuntime();
        rt().set.defaultDir = dir_;
        if (useArea("cnt", {}, true) == 0) _exit(3);
        WorkArea& wa = area();
        for (int i = 0; i < 1000; ++i) {
          while (!wa.flock()) usleep(50);
          wa.goTo(1);
          wa.put("N", Value::number(wa.get("N").num + 1, 10, 0));
          wa.unlock();
        }
        closeAll();
      } catch (...) {
        rc = 2;
      }
      _exit(rc);
    }
    kids.push_back(pid);
  }
  for (pid_t p : kids) {
    int st = 0;
    waitpid(p, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  useArea("cnt", {}, true);
  area().goTo(1);
  EXPECT_EQ(area().get("N").num, 4000);
}

TEST_F(LockContention, RecordAndFileLocksExcludeEachOtherInOneProcess) {
  makeTable("t", 5);
  int a = useArea("t", "A", true);
  int b = useArea("t", "B", true);
  WorkArea& wa = area(a);
  WorkArea& wb = area(b);
  wa.goTo(1);
  ASSERT_TRUE(wa.rlock());
  wb.goTo(1);
  EXPECT_FALSE(wb.rlock());
  EXPECT_TRUE(wb.rlock(2));
  EXPECT_TRUE(wa.rlock(3));      // DBRLOCK(n) adds
  EXPECT_EQ(wa.rlockList(), (std::vector<uint32_t>{1, 3}));
  wa.goTo(4);
  EXPECT_TRUE(wa.rlock());       // RLOCK releases the area's other locks
  EXPECT_EQ(wa.rlockList(), (std::vector<uint32_t>{4}));
  EXPECT_FALSE(wa.flock());      // B holds record 2
  wb.unlock();
  EXPECT_TRUE(wa.flock());
  wb.goTo(5);
  EXPECT_FALSE(wb.rlock());
  // A's file lock covers the new record's byte: the append fails with NETERR, no record added.
  EXPECT_FALSE(wb.appendBlank());
  EXPECT_TRUE(rt().netErr);
  EXPECT_EQ(wb.lastRec(), 5u);
  wa.unlock();
  EXPECT_TRUE(wb.rlock());
}

TEST_F(LockContention, LocksSitWhereTheEngineLooksForThem) {
  makeTable("t", 5);
  int a = useArea("t", {}, true);
  WorkArea& wa = area(a);
  const int64_t hdr = wa.table().headerLength(), len = wa.table().recordLength();
  wa.goTo(3);
  ASSERT_TRUE(wa.rlock());
  EXPECT_TRUE(byteLocked(file("t.dbf"), 0x40000000 + hdr + 2 * len));  // no production bag
  wa.unlock();
  // Attaching the production bag switches the area to the other lock layout.
  wa.indexOn("T", "T");
  wa.goTo(3);
  ASSERT_TRUE(wa.rlock());
  EXPECT_TRUE(byteLocked(file("t.dbf"), 0x7FFFFFFE - 3));
  EXPECT_FALSE(byteLocked(file("t.dbf"), 0x40000000 + hdr + 2 * len));
  ASSERT_TRUE(wa.flock());
  EXPECT_TRUE(byteLocked(file("t.dbf"), 0x77FFFFFF));
  EXPECT_FALSE(byteLocked(file("t.dbf"), 0x7FFFFFFE));  // the append byte lies outside
}

TEST_F(LockContention, ChangesInOneAreaAreSeenThroughAnother) {
  makeTable("t", 50);
  useArea("t", {}, false);
  area().indexOn("T", "T");
  closeAll();
  int a = useArea("t", "A", true);
  int b = useArea("t", "B", true);
  area(a).setOrder("T");
  area(b).setOrder("T");
  EXPECT_FALSE(area(b).seek(Value::text("NEW")));
  for (uint32_t r : {7u, 30u}) {
    area(a).goTo(r);
    ASSERT_TRUE(area(a).rlock());
    area(a).put("T", Value::text("NEW"));
    area(a).unlock();
  }
  ASSERT_TRUE(area(a).appendBlank());
  area(a).put("T", Value::text("NEW"));
  area(a).unlock();
  // B's view of the bag is refreshed by the change counter: all three keys, in record order.
  std::vector<uint32_t> found;
  for (bool f = area(b).seek(Value::text("NEW")); f && !area(b).eof() && area(b).get("T").str == "NEW  ";
       area(b).skip())
    found.push_back(area(b).recno());
  EXPECT_EQ(found, (std::vector<uint32_t>{7, 30, 51}));
  EXPECT_EQ(area(b).lastRec(), 51u);
}

// One run at a time over a folder: a second take is refused while the first is held, the
// table itself stays open to others, and asking whether a run holds it never refuses a run
// that starts while someone asks.
TEST_F(LockContention, TheRunLockExcludesRunsAndAskingTakesNothing) {
  makeTable("t", 1);
  {
    auto run = RunLock::take("t");
    ASSERT_TRUE(run);
    EXPECT_TRUE(RunLock::held("t"));
    EXPECT_FALSE(RunLock::take("t"));
    EXPECT_EQ(useArea("t", "S", false), 1);  // no table lock meets it
    closeAll();
  }
  EXPECT_FALSE(RunLock::held("t"));

  std::atomic<bool> done{false};
  std::thread asker([&] {
    while (!done) (void)RunLock::held("t");
  });
  int refused = 0;
  for (int i = 0; i < 3000; ++i) refused += RunLock::take("t") ? 0 : 1;
  done = true;
  asker.join();
  EXPECT_EQ(refused, 0);
}

TEST_F(LockContention, OpenModesExclude) {
  makeTable("t", 1);
  EXPECT_EQ(useArea("t", "X", false), 1);
  EXPECT_EQ(useArea("t", "S", true), 0);
  EXPECT_TRUE(rt().netErr);
  closeAll();
  EXPECT_EQ(useArea("t", "S", true), 1);
  EXPECT_FALSE(rt().netErr);
  EXPECT_EQ(useArea("t", "S2", true), 2);
  EXPECT_EQ(useArea("t", "X", false), 0);
  EXPECT_TRUE(rt().netErr);
}

TEST_F(LockContention, RecordLockAndAppendLockAcrossProcesses) {
  makeTable("t", 5);
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char c;
    resetRuntime();
    rt().set.defaultDir = dir_;
    useArea("t", {}, true);
    area().goTo(3);
    bool ok = area().rlock();
    area().table().lockHeader();
    if (write(toParent[1], ok ? "1" : "0", 1) != 1) _exit(2);
    if (read(toChild[0], &c, 1) != 1) _exit(2);
    area().table().unlockHeader();
    if (read(toChild[0], &c, 1) != 1) _exit(2);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  ASSERT_EQ(c, '1');
  useArea("t", {}, true);
  area().goTo(3);
  EXPECT_FALSE(area().rlock());
  area().goTo(4);
  EXPECT_TRUE(area().rlock());
  // The append waits for the header lock the other process holds: the other process lets
  // go once this one is seen blocked on the table.
  std::atomic<bool> appended{false}, sawWaiter{false};
  std::thread letGo([&] {
    sawWaiter = xbtest::awaitLockWaiter(file("t.dbf"), [&] { return appended.load(); });
    if (write(toChild[1], "g", 1) != 1) ADD_FAILURE() << "the other process is gone";
  });
  EXPECT_TRUE(area().appendBlank());
  appended = true;
  letGo.join();
  EXPECT_TRUE(sawWaiter) << "the append did not wait for the header lock";
  EXPECT_EQ(area().recno(), 6u);
  ASSERT_EQ(write(toChild[1], "e", 1), 1);
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  area().goTo(3);
  EXPECT_TRUE(area().rlock());  // released with the other process
}

}  // namespace
}  // namespace xb::test

namespace xb::test {
namespace {

// APPEND BLANK in shared use: the new record is current and the area's only lock, held at the
// byte another user probes, whatever the area held before and through commit and moves.
TEST_F(LockContention, SharedAppendLeavesTheNewRecordLocked) {
  struct Case {
    const char* name;
    bool productionBag;  // the other lock layout
    bool autoIncrement;  // counters read from the file under the append lock
    bool heldOther;      // a lock on another record, released by the append
    bool heldFile;       // FLOCK held: the record lock rides on it
  };
  const Case cases[] = {
      {"plain", false, false, false, false},
      {"production bag", true, false, false, false},
      {"auto-increment", false, true, false, false},
      {"other record held", true, false, true, false},
      {"file lock held", false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetRuntime();
    rt().set.defaultDir = dir_;
    std::filesystem::remove(file("ap.cdx"));
    std::vector<FieldSpec> fs{{"N", 'N', 10, 0}, {"T", 'C', 5, 0}};
    if (c.autoIncrement) fs.push_back({"ID", '+', 4, 0});
    dbCreate("ap", fs);
    useArea("ap", {}, false);
    for (int i = 0; i < 3; ++i) area().appendBlank();
    if (c.productionBag) area().indexOn("T", "T");
    closeAll();
    rt().set.autopen = true;
    int a = useArea("ap", "A", true);
    int b = useArea("ap", "B", true);
    WorkArea& wa = area(a);
    WorkArea& wb = area(b);
    ASSERT_EQ(wa.table().productionBag(), c.productionBag);
    if (c.heldOther) {
      ASSERT_TRUE(wa.rlock(2));
    }
    if (c.heldFile) {
      ASSERT_TRUE(wa.flock());
    }
    ASSERT_TRUE(wa.appendBlank());
    EXPECT_EQ(wa.recno(), 4u);
    EXPECT_EQ(wa.rlockList(), std::vector<uint32_t>{4});
    wb.goTo(4);
    EXPECT_FALSE(wb.rlock()) << "another area locked the new record";
    if (!c.heldFile) {
      const int64_t off = c.productionBag ? 0x7FFFFFFE - 4
                                          : 0x40000000 + wa.table().headerLength() + 3 * wa.table().recordLength();
      EXPECT_TRUE(byteLocked(file("ap.dbf"), off));
      if (c.heldOther) {
        wb.goTo(2);
        EXPECT_TRUE(wb.rlock()) << "the earlier lock was kept";
        wb.unlock();
      }
    }
    wa.put("T", Value::text("NEW"));
    wa.commit();
    wa.goTop();
    EXPECT_EQ(wa.rlockList(), std::vector<uint32_t>{4});
    wb.goTo(4);
    EXPECT_FALSE(wb.rlock());
    wa.unlock();
    EXPECT_TRUE(wb.rlock());
    EXPECT_EQ(wb.get("T").str, "NEW  ");
    closeAll();
  }
}

}  // namespace
}  // namespace xb::test

namespace xb::test {
namespace {

// The read-ahead of a sequential walk never hides another user's work: records changed
// while we held no file lock, and records appended while we walk, are seen.
TEST_F(LockContention, SequentialWalkSeesOtherUsersChanges) {
  makeTable("t", 3);
  int a = useArea("t", "A", true);
  int b = useArea("t", "B", true);
  WorkArea& wa = area(a);
  WorkArea& wb = area(b);
  auto walk = [&] {
    std::string seen;
    for (wa.goTop(); !wa.eof(); wa.skip()) seen += wa.get("T").str.substr(0, 1);
    return seen;
  };
  ASSERT_TRUE(wa.flock());
  EXPECT_EQ(walk(), "   ");
  wa.unlock();
  wb.goTo(2);
  ASSERT_TRUE(wb.rlock());
  wb.put("T", Value::text("x"));
  wb.unlock();
  EXPECT_EQ(walk(), " x ");
  ASSERT_TRUE(wa.flock());
  EXPECT_EQ(walk(), " x ");
  wa.unlock();
  wb.goTo(2);
  ASSERT_TRUE(wb.rlock());
  wb.put("T", Value::text("y"));
  wb.unlock();
  ASSERT_TRUE(wa.flock());
  EXPECT_EQ(walk(), " y ");
  wa.unlock();
  // An append by the other user while we stand on the last record we knew.
  wa.goTo(3);
  ASSERT_TRUE(wb.appendBlank());
  wb.put("T", Value::text("z"));
  wb.commit();
  wa.skip();
  EXPECT_FALSE(wa.eof());
  EXPECT_EQ(wa.recno(), 4u);
  EXPECT_EQ(wa.get("T").str, "z    ");
}

}  // namespace
}  // namespace xb::test

#include <pthread.h>

#include <csignal>

#include "tests/cdx/table_match.h"
#include "xbase/core/stop.h"
#include "xbase/table/cdx/format.h"

namespace xb::test {
namespace {

// A stop that comes once an append has written its record, while the bag's lock is awaited
// (another workstation holds it), lets the append add its keys: the table and its bag stay
// alike and the stop is acted on at the next safe point. A stop that comes before anything
// was written still ends a wait at once.
TEST_F(LockContention, StopDuringAnAppendsBagWaitFinishesTheAppend) {
  struct Case {
    const char* name;
    bool stopBeforeTheWait;  // the request already pending when the bag's lock is first tried
  };
  const Case cases[] = {{"stop pending when the wait begins", true}, {"SIGTERM during the wait", false}};
  installStopHandlers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetRuntime();
    clearStop();
    rt().set.defaultDir = dir_;
    std::filesystem::remove(file("sa.dbf"));
    std::filesystem::remove(file("sa.cdx"));
    dbCreate("sa", {{"N", 'N', 10, 0}, {"T", 'C', 5, 0}});
    useArea("sa", {}, false);
    for (int i = 0; i < 3; ++i) {
      area().appendBlank();
      area().put("T", Value::text("OLD"));
    }
    area().indexOn("T", "T");
    closeAll();
    rt().set.autopen = true;
    useArea("sa", {}, true);

    // The other workstation takes the bag's index lock and keeps it until told.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int fd = ::open(file("sa.cdx").c_str(), O_RDWR);
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = cdx::fmt::kIndexLockOffset;
      fl.l_len = 1;
      const bool ok = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
      char ch;
      if (write(toParent[1], ok ? "1" : "0", 1) != 1) _exit(2);
      if (read(toChild[0], &ch, 1) != 1) _exit(2);
      _exit(0);
    }
    char ch = 0;
    ASSERT_EQ(read(toParent[0], &ch, 1), 1);
    ASSERT_EQ(ch, '1');

    ASSERT_TRUE(area().appendBlank());  // the record is written now, its keys at commit
    area().put("T", Value::text("NEW"));
    if (c.stopBeforeTheWait) requestStop(SIGTERM);
    const pthread_t waiter = pthread_self();
    std::atomic<bool> committed{false}, sawWaiter{false};
    std::thread letGo([&] {
      sawWaiter = xbtest::awaitLockWaiter(file("sa.cdx"), [&] { return committed.load(); });
      // The signal goes to the waiting thread itself, so its wait is cut short by it.
      if (sawWaiter && !c.stopBeforeTheWait) pthread_kill(waiter, SIGTERM);
      if (write(toChild[1], "g", 1) != 1) ADD_FAILURE() << "the other process is gone";
    });
    bool stoppedInTheWait = false;
    try {
      area().commit();
    } catch (const StopRequest&) {
      stoppedInTheWait = true;
    }
    committed = true;
    letGo.join();
    int st = 0;
    waitpid(pid, &st, 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
    EXPECT_TRUE(sawWaiter) << "the commit did not wait for the bag";
    EXPECT_FALSE(stoppedInTheWait) << "the stop tore the append";
    EXPECT_EQ(stopSignal(), SIGTERM) << "the request was forgotten";
    EXPECT_THROW(checkStop(), StopRequest);  // the next safe point acts on it
    closeAll();
    clearStop();

    auto bag = cdx::Bag::open(file("sa.cdx"), false, true);
    cdxtest::setKeyTypes(*bag, file("sa.dbf"));
    EXPECT_EQ(cdxtest::checkAgainstTable(*bag, file("sa.dbf")), "");
    useArea("sa", {}, false);
    EXPECT_EQ(area().lastRec(), 4u);
    closeAll();
  }
}

}  // namespace
}  // namespace xb::test
