// Shared use of one bag: open modes by flock, the index lock byte, writers excluding readers
// even inside one process, and the change counter that tells other users their pages are stale.
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "exp_file.h"
#include "lock_waiters.h"
#include "xbase/core/error.h"
#include "xbase/table/cdx/bag.h"
#include "xbase/table/cdx/format.h"

using namespace cdxtest;
using xb::cdx::Bag;
using xb::cdx::TagInfo;

namespace {

TagInfo tagInfo() {
  TagInfo t;
  t.name = "CODIGO";
  t.keyExpr = "codigo";
  t.keyLen = 6;
  return t;
}

std::string sharedBag() {
  std::string path = tempDir() + "/s.cdx";
  auto bag = Bag::create(path, false);
  std::vector<std::pair<std::string, uint32_t>> keys;
  for (uint32_t r = 1; r <= 2000; ++r) keys.emplace_back("K" + std::to_string(10000 + r), r);
  bag->createTag(tagInfo(), keys, 2000);
  return path;
}

uint32_t counterOf(const std::string& path) {
  std::string b = readFile(path);
  return xb::cdx::fmt::get32be(reinterpret_cast<const uint8_t*>(b.data()) + 8);
}

// Which lock another open file description would run into at the index lock byte.
short lockSeenAt(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0x7FFFFFFE;
  fl.l_len = 1;
  ::fcntl(fd, F_OFD_GETLK, &fl);
  ::close(fd);
  return fl.l_type;
}

TEST(LockContention, OpenModesFollowTheTable) {
  std::string path = sharedBag();
  auto a = Bag::open(path, true);
  auto b = Bag::open(path, true);  // two shared users
  EXPECT_THROW(Bag::open(path, false), xb::Error);
  a.reset();
  b.reset();
  auto ex = Bag::open(path, false);
  EXPECT_THROW(Bag::open(path, true), xb::Error);
}

TEST(LockContention, WriteLockHoldsTheIndexByteAndExcludesReadersInTheSameProcess) {
  std::string path = sharedBag();
  auto a = Bag::open(path, true);
  auto b = Bag::open(path, true);
  EXPECT_EQ(lockSeenAt(path), F_UNLCK);
  std::atomic<bool> read{false};
  std::thread reader;
  {
    Bag::WriteLock wl(*a);
    EXPECT_EQ(lockSeenAt(path), F_WRLCK);
    a->tag(0).insert("A00000", 2001);
    reader = std::thread([&] {
      b->tag(0).goTop();  // waits for the write lock to go
      read = true;
    });
    // The writer lets go only once the reader is seen blocked on the index lock byte.
    EXPECT_TRUE(xbtest::awaitLockWaiter(path, [&] { return read.load(); })) << "the reader did not wait";
    EXPECT_FALSE(read) << "a reader got past a writer";
  }
  reader.join();
  EXPECT_TRUE(read);
  EXPECT_EQ(b->tag(0).recno(), 2001u) << "the reader saw the change made under the lock";
  EXPECT_EQ(lockSeenAt(path), F_UNLCK);
}

TEST(LockContention, ChangeCounterMakesOtherUsersDropStalePages) {
  std::string path = sharedBag();
  auto a = Bag::open(path, true);
  auto b = Bag::open(path, true);
  ASSERT_TRUE(b->tag(0).seek("K1"));  // b caches the pages
  EXPECT_EQ(counterOf(path), 0u);
  {
    Bag::WriteLock wl(*a);
    for (uint32_t r = 3000; r < 3600; ++r) a->tag(0).insert("K0" + std::to_string(r), r);  // splits
  }
  EXPECT_EQ(counterOf(path), 1u);
  { Bag::WriteLock wl(*a); }  // nothing changed: the counter stays
  EXPECT_EQ(counterOf(path), 1u);
  ASSERT_TRUE(b->tag(0).seek("K03000"));
  EXPECT_EQ(b->tag(0).recno(), 3000u);
  EXPECT_EQ(b->tag(0).keyCount(), 2600u);
  { Bag::WriteLock wl(*b); EXPECT_TRUE(b->tag(0).erase("K03000", 3000)); }
  EXPECT_EQ(counterOf(path), 2u);
  EXPECT_FALSE(a->tag(0).seek("K03000"));
}

TEST(LockContention, ExclusiveUseLeavesTheCounterAlone) {
  std::string path = sharedBag();
  {
    auto a = Bag::open(path, false);
    a->tag(0).insert("A00000", 2001);
  }
  EXPECT_EQ(counterOf(path), 0u);
  auto a = Bag::open(path, false);
  EXPECT_TRUE(a->tag(0).seek("A00000"));
}

}  // namespace
