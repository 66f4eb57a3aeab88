// Readers that take no locks: shared tables read through the read-ahead window, bag read
// locks held over many operations, and delimited copies written piece by piece.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/table/table_fixture.h"
#include "xbase/table/cdx/bag.h"
#include "xbase/table/commands.h"
#include "xbase/table/workarea.h"

namespace xb::test {
namespace {

class ReadAhead : public TableTest {
 protected:
  void makeTable(const char* name, int records) {
    dbCreate(name, {{"N", 'N', 6, 0}, {"T", 'C', 5, 0}});
    useArea(name, {}, false);
    for (int i = 1; i <= records; ++i) {
      area().appendBlank();
      area().put("N", Value::number(i, 6, 0));
      area().put("T", Value::text("a"));
    }
    closeAll();
  }
  std::string walkFrom(WorkArea& w, uint32_t from, uint32_t to) {
    std::string seen;
    for (w.goTo(from); !w.eof() && w.recno() <= to; w.skip()) seen += w.get("T").str.substr(0, 1);
    return seen;
  }
};

TEST_F(ReadAhead, WindowIsDroppedByWritesAndLocksOfThisProcess) {
  makeTable("t", 300);
  const int a = useArea("t", "A", true);
  const int b = useArea("t", "B", true);
  WorkArea& wa = area(a);
  WorkArea& wb = area(b);
  wa.table().setReadAhead(true);
  EXPECT_EQ(walkFrom(wa, 1, 100), std::string(100, 'a'));
  // Another opening of the file changes records the window already holds.
  for (uint32_t r : {101u, 150u}) {
    wb.goTo(r);
    ASSERT_TRUE(wb.rlock());
    wb.put("T", Value::text("x"));
    wb.unlock();
  }
  ASSERT_TRUE(wb.appendBlank());
  wb.put("T", Value::text("z"));
  wb.unlock();
  std::string want(200, 'a');
  want[0] = want[49] = 'x';
  EXPECT_EQ(walkFrom(wa, 101, 300), want);
  // The walk went on past the record count it knew.
  ASSERT_FALSE(wa.eof());
  EXPECT_EQ(wa.recno(), 301u);
  EXPECT_EQ(wa.get("T").str, "z    ");
}

TEST_F(ReadAhead, SmallTableReadByJumpsSeesItsOwnChanges) {
  makeTable("j", 50);
  useArea("j", {}, false);
  WorkArea& w = area();
  auto at = [&](uint32_t r) {
    w.goTo(r);
    return w.get("T").str.substr(0, 1);
  };
  EXPECT_EQ(at(40), "a");  // a jump: the whole table comes in
  w.goTo(10);
  w.put("T", Value::text("x"));
  EXPECT_EQ(at(45), "a");
  EXPECT_EQ(at(10), "x");
  ASSERT_TRUE(w.appendBlank());
  w.put("T", Value::text("z"));
  EXPECT_EQ(at(3), "a");
  EXPECT_EQ(at(51), "z");
  EXPECT_EQ(at(10), "x");
  closeAll();
  useArea("j", {}, false);
  std::string want(51, 'a');
  want[9] = 'x';
  want[50] = 'z';
  EXPECT_EQ(walkFrom(area(), 1, 51), want);
}

// Read system calls of this process so far (the kernel's count).
long readCalls() {
  std::FILE* f = std::fopen("/proc/self/io", "r");
  long n = -1;
  char line[128];
  while (f && std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "syscr: %ld", &n) == 1) break;
  if (f) std::fclose(f);
  return n;
}

// A table too big to be read whole, walked through an order whose records lie close together
// in the file: the records come a block at a time, and what this process writes shows at once.
TEST_F(ReadAhead, RecordsReachedByNearbyJumpsComeInBlocks) {
  constexpr int kRecords = 9000;  // 256-byte records: over 2 MB
  dbCreate("w", {{"N", 'N', 5, 0}, {"C", 'C', 250, 0}});
  useArea("w", {}, false);
  for (int i = 1; i <= kRecords; ++i) {
    area().appendBlank();
    area().put("N", Value::number(i, 5, 0));
    area().put("C", Value::text("r" + std::to_string(i)));
  }
  area().indexOn("str(n%2,1)+str(n,5)", "PARES", "w");  // odd records, then even ones
  closeAll();
  useArea("w", {}, false);
  WorkArea& w = area();
  w.ordListAdd("w");
  const long before = readCalls();
  int seen = 0, expect = 2;
  bool inOrder = true;
  for (w.goTop(); !w.eof(); w.skip()) {
    inOrder = inOrder && w.get("N").num == expect && w.get("C").str.rfind("r" + std::to_string(expect), 0) == 0;
    expect = expect + 2 > kRecords ? 1 : expect + 2;
    ++seen;
  }
  const long reads = readCalls() - before;
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(seen, kRecords);
  if (before >= 0) {
    EXPECT_LT(reads, kRecords / 20) << reads << " reads";
  }
  // A record changed here is read back changed, from the block that holds it.
  w.setOrder(0);
  w.goTo(5001);
  w.goTo(5003);
  w.goTo(5002);
  w.put("C", Value::text("changed"));
  w.commit();
  w.goTo(5004);
  w.goTo(5002);
  EXPECT_EQ(w.get("C").str.substr(0, 7), "changed");
  closeAll();

  // Shared, reading ahead: a write through another opening of the file drops the blocks.
  const int a = useArea("w", "A", true);
  const int b = useArea("w", "B", true);
  area(a).table().setReadAhead(true);
  area(a).goTo(7000);
  area(a).goTo(7002);
  EXPECT_EQ(area(a).get("C").str.substr(0, 5), "r7002");
  area(b).goTo(7001);
  ASSERT_TRUE(area(b).rlock());
  area(b).put("C", Value::text("other"));
  area(b).unlock();
  area(a).goTo(7001);
  EXPECT_EQ(area(a).get("C").str.substr(0, 5), "other");
}

TEST_F(ReadAhead, LockedRecordIsReadAgainFromTheFile) {
  makeTable("t", 50);
  const int a = useArea("t", "A", true);
  WorkArea& wa = area(a);
  wa.table().setReadAhead(true);
  EXPECT_EQ(walkFrom(wa, 1, 10), std::string(10, 'a'));
  // Another workstation rewrites record 20 behind our window.
  const auto& t = wa.table();
  const int64_t off = t.headerLength() + int64_t(19) * t.recordLength() + t.fields()[1].offset;
  pid_t pid = fork();
  if (pid == 0) {
    int fd = ::open(file("t.dbf").c_str(), O_WRONLY);
    _exit(fd >= 0 && ::pwrite(fd, "w", 1, off) == 1 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  wa.goTo(20);
  ASSERT_TRUE(wa.rlock());
  // What a change under the lock starts from is the record as it is now.
  EXPECT_EQ(wa.get("T").str, "w    ");
  wa.unlock();
}

TEST_F(ReadAhead, BagReadLockHeldUntilReleased) {
  makeTable("t", 20);
  useArea("t", {}, false);
  area().indexOn("N", "N", "tb");
  closeAll();
  const int a = useArea("t", "A", true);
  area(a).ordListAdd("tb");
  auto held = [&] {
    int fd = ::open(file("tb.cdx").c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0x7FFFFFFE;
    fl.l_len = 1;
    EXPECT_EQ(fcntl(fd, F_OFD_GETLK, &fl), 0);
    ::close(fd);
    return fl.l_type != F_UNLCK;
  };
  ASSERT_EQ(area(a).bagList().size(), 1u);
  EXPECT_FALSE(held());
  {
    cdx::Bag::ReadLock lock(*area(a).bagList()[0]);
    EXPECT_TRUE(held());
    // Operations inside keep it and leave it held.
    EXPECT_TRUE(area(a).seek(Value::number(7, 6, 0)));
    area(a).skip();
    EXPECT_EQ(area(a).recno(), 8u);
    EXPECT_TRUE(held());
  }
  EXPECT_FALSE(held());
  EXPECT_TRUE(area(a).seek(Value::number(3, 6, 0)));
  EXPECT_FALSE(held());
}

TEST_F(ReadAhead, DelimitedCopyLargerThanOnePiece) {
  // About 2.5 MB of text: the copy goes to the file in several pieces.
  dbCreate("big", {{"C", 'C', 200, 0}, {"N", 'N', 8, 2}});
  useArea("big", {}, true);
  std::string want;
  for (int i = 1; i <= 12000; ++i) {
    ASSERT_TRUE(area().appendBlank());
    std::string c = std::to_string(i) + std::string(size_t(i % 190), 'q');
    area().put("C", Value::text(c));
    if (i % 3) area().put("N", Value::number(i / 4.0, 8, 2));
    want += '"' + c + "\",";
    if (i % 3) {
      char n[16];
      std::snprintf(n, sizeof n, "%.2f", i / 4.0);
      want += n;
    } else {
      want += "0.00";
    }
    want += "\r\n";
  }
  area().unlock();
  want += '\x1A';
  rt().set.eol = "\r\n";
  EXPECT_EQ(copyDelimited(area(), "big"), 12000);
  EXPECT_EQ(readFile(file("big.txt")), want);
}

}  // namespace
}  // namespace xb::test
