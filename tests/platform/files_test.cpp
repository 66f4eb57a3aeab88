// The file layer's rules on a real folder: what it refuses where it writes and where it
// reads, what a replacement leaves behind when any one of its steps fails (the fault
// double), and that a whole-file read never takes more than it is allowed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "xbase/platform/files.h"

namespace {

namespace fs = std::filesystem;
using xb::sys::FileOp;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class FilesRules : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("files_rules_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "canary", std::ios::binary) << "canary";
    std::ofstream(dir_ / "plain", std::ios::binary) << "plain";
    fs::create_symlink(dir_ / "canary", dir_ / "symlink");
    fs::create_symlink("canary", dir_ / "relative");
    fs::create_hard_link(dir_ / "canary", dir_ / "hardlink");
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Every way to open, against every kind of name: a writer never goes through a link or a
// second name, nobody waits on a FIFO, a folder is no file. Nothing is changed by a refusal.
TEST_F(FilesRules, OpensRefuseLinksAndFilesThatAreNoFiles) {
  xb::sys::Files& files = xb::sys::systemFiles();
  using Open = int (xb::sys::Files::*)(const std::string&, int&);
  struct Row {
    const char* how;
    Open open;
    const char* name;
    int err;
  };
  const Row rows[] = {
      {"read", &xb::sys::Files::openRead, "plain", 0},
      {"read", &xb::sys::Files::openRead, "symlink", 0},  // reading through a link harms nothing
      {"read", &xb::sys::Files::openRead, "hardlink", 0},
      {"read", &xb::sys::Files::openRead, "fifo", ESPIPE},
      {"read", &xb::sys::Files::openRead, "folder", EISDIR},
      {"read", &xb::sys::Files::openRead, "missing", ENOENT},
      {"write", &xb::sys::Files::openWrite, "plain", 0},
      {"write", &xb::sys::Files::openWrite, "symlink", ELOOP},
      {"write", &xb::sys::Files::openWrite, "relative", ELOOP},
      {"write", &xb::sys::Files::openWrite, "hardlink", EMLINK},
      {"write", &xb::sys::Files::openWrite, "fifo", ESPIPE},
      {"write", &xb::sys::Files::openWrite, "folder", EISDIR},
      {"create", &xb::sys::Files::openCreate, "symlink", ELOOP},
      {"create", &xb::sys::Files::openCreate, "dangling", ELOOP},
      {"create", &xb::sys::Files::openCreate, "hardlink", EMLINK},
      {"create", &xb::sys::Files::openCreate, "fifo", ESPIPE},
      {"create", &xb::sys::Files::openCreate, "new", 0},
      {"append", &xb::sys::Files::openAppend, "symlink", ELOOP},
      {"append", &xb::sys::Files::openAppend, "hardlink", EMLINK},
      {"append", &xb::sys::Files::openAppend, "fifo", ESPIPE},
      {"new", &xb::sys::Files::createNew, "plain", EEXIST},
      {"new", &xb::sys::Files::createNew, "dangling", EEXIST},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.how) + " " + r.name);
    int fd = -1;
    EXPECT_EQ((files.*r.open)(at(r.name), fd), r.err);
    if (r.err == 0) {
      ASSERT_GE(fd, 0);
      EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);  // reads and writes block as usual
      EXPECT_EQ(files.close(fd), 0);
    } else {
      EXPECT_EQ(fd, -1);
    }
  }
  EXPECT_EQ(contents(dir_ / "canary"), "canary");
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  EXPECT_EQ(xb::sys::checkReplaceable(files, at("symlink")), ELOOP);
  EXPECT_EQ(xb::sys::checkReplaceable(files, at("hardlink")), EMLINK);
  EXPECT_EQ(xb::sys::checkReplaceable(files, at("fifo")), ESPIPE);
  EXPECT_EQ(xb::sys::checkReplaceable(files, at("missing")), 0);
}

// A second name (the program's own backups) is made for the name itself: for a symbolic
// link the link, never what it names; a name already taken is never replaced. The double
// fails it like any other call.
TEST_F(FilesRules, ALinkNamesTheNameItselfAndTakesNoExistingName) {
  xb::sys::Files& files = xb::sys::systemFiles();
  EXPECT_EQ(files.link(at("plain"), at("plain.xbold")), 0);
  EXPECT_EQ(fs::hard_link_count(dir_ / "plain"), 2u);
  EXPECT_EQ(files.link(at("symlink"), at("symlink.xbold")), 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "symlink.xbold"));
  EXPECT_EQ(fs::hard_link_count(dir_ / "canary"), 2u);  // canary and hardlink, as before
  EXPECT_EQ(files.link(at("plain"), at("canary")), EEXIST);
  EXPECT_EQ(files.link(at("missing"), at("missing.xbold")), ENOENT);
  EXPECT_EQ(contents(dir_ / "canary"), "canary");

  xb::sys::FaultyFiles faulty;
  faulty.inject({FileOp::Link, "folder", 1, EIO});
  EXPECT_EQ(faulty.link(at("canary"), at("folder/second")), EIO);
  EXPECT_FALSE(fs::exists(dir_ / "folder" / "second"));
  EXPECT_EQ(faulty.calls(), std::vector<std::string>{"link " + at("canary") + " -> " + at("folder/second")});
}

// The two looks that follow a link are for asking, never for writing: target sees what a
// link leads to (status sees the link itself); a scratch folder is new and this account's only.
TEST_F(FilesRules, ATargetFollowsALinkAndATemporaryFolderIsPrivate) {
  xb::sys::Files& files = xb::sys::systemFiles();
  struct stat viaLink {}, itself {}, canary {};
  ASSERT_EQ(files.target(at("symlink"), viaLink), 0);
  ASSERT_EQ(files.status(at("symlink"), itself), 0);
  ASSERT_EQ(files.target(at("canary"), canary), 0);
  EXPECT_EQ(viaLink.st_ino, canary.st_ino);
  EXPECT_TRUE(S_ISLNK(itself.st_mode));
  EXPECT_EQ(files.target(at("dangling"), viaLink), ENOENT);

  std::string made = at("scratch-XXXXXX");
  ASSERT_EQ(files.makeTempFolder(made), 0);
  EXPECT_NE(made, at("scratch-XXXXXX"));
  EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);

  xb::sys::FaultyFiles faulty;
  faulty.inject({FileOp::MakeTempFolder, "scratch", 1, ENOSPC});
  std::string refused = at("scratch-XXXXXX");
  EXPECT_EQ(faulty.makeTempFolder(refused), ENOSPC);
}

// A folder is made once (with its missing parents by the helper, a folder already there
// being fine); a mode is set on the name itself, never through a link. The double fails
// either like any other call.
TEST_F(FilesRules, AFolderIsMadeOnceAndAModeNeverGoesThroughALink) {
  xb::sys::Files& files = xb::sys::systemFiles();
  EXPECT_EQ(files.makeFolder(at("made")), 0);
  EXPECT_EQ(files.makeFolder(at("made")), EEXIST);
  EXPECT_EQ(files.makeFolder(at("missing/made")), ENOENT);
  EXPECT_EQ(xb::sys::makeFolders(files, at("deep//er/est/")), 0);
  EXPECT_TRUE(fs::is_directory(dir_ / "deep" / "er" / "est"));
  EXPECT_EQ(xb::sys::makeFolders(files, at("folder")), 0);
  EXPECT_EQ(xb::sys::makeFolders(files, at("plain/below")), ENOTDIR);

  fs::permissions(dir_ / "plain", fs::perms::owner_all);
  EXPECT_EQ(files.setMode(at("plain"), 0644), 0);
  EXPECT_EQ(fs::status(dir_ / "plain").permissions(), fs::perms(0644));
  const fs::perms canary = fs::status(dir_ / "canary").permissions();
  EXPECT_NE(files.setMode(at("symlink"), 0777), 0);
  EXPECT_EQ(fs::status(dir_ / "canary").permissions(), canary);

  xb::sys::FaultyFiles faulty;
  faulty.inject({FileOp::MakeFolder, "two", 1, EACCES});
  faulty.inject({FileOp::SetMode, "plain", 1, EPERM});
  EXPECT_EQ(xb::sys::makeFolders(faulty, at("one/two/three")), EACCES);
  EXPECT_TRUE(fs::is_directory(dir_ / "one"));
  EXPECT_FALSE(fs::exists(dir_ / "one" / "two"));
  EXPECT_EQ(faulty.setMode(at("plain"), 0600), EPERM);
  EXPECT_EQ(fs::status(dir_ / "plain").permissions(), fs::perms(0644));
  EXPECT_EQ(faulty.struck(), 2);
}

// A replacement is the old file or the whole new one whichever of its steps fails, and
// leaves no temporary; a link under the target's name is refused before anything is made.
TEST_F(FilesRules, AReplacementFailingAtAnyStepLeavesTheOldFile) {
  const FileOp steps[] = {FileOp::Status, FileOp::CreateNew, FileOp::Write, FileOp::Sync, FileOp::Close,
                          FileOp::Rename};
  for (FileOp step : steps) {
    SCOPED_TRACE(xb::sys::fileOpName(step));
    xb::sys::FaultyFiles faulty;
    faulty.inject({step, "plain", 1, ENOSPC});
    EXPECT_EQ(xb::sys::replaceWithBytes(faulty, at("plain"), "new bytes"), ENOSPC);
    EXPECT_EQ(faulty.struck(), 1);
    EXPECT_EQ(contents(dir_ / "plain"), "plain");
    EXPECT_FALSE(fs::exists(dir_ / "plain.xbcopy"));
  }
  // A temporary left by a stopped run, or a link planted under its name, goes; what the
  // link names stays as it was.
  fs::create_symlink(dir_ / "canary", dir_ / "plain.xbcopy");
  EXPECT_EQ(xb::sys::replaceWithBytes(xb::sys::systemFiles(), at("plain"), "new bytes"), 0);
  EXPECT_EQ(contents(dir_ / "plain"), "new bytes");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "plain.xbcopy")));
  for (const char* name : {"symlink", "hardlink"}) {
    EXPECT_NE(xb::sys::replaceWithBytes(xb::sys::systemFiles(), at(name), "new bytes"), 0);
    EXPECT_TRUE(fs::is_symlink(dir_ / "symlink"));
  }
  EXPECT_EQ(contents(dir_ / "canary"), "canary");
}

// A whole-file read allocates nothing for a file beyond its limit (a sparse file claims
// gigabytes it does not hold) and refuses a FIFO at once.
TEST_F(FilesRules, AWholeReadKeepsToItsLimit) {
  xb::sys::Files& files = xb::sys::systemFiles();
  {
    const int fd = ::open(at("sparse").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(20) << 30), 0);
    ::close(fd);
  }
  std::string out = "x";
  EXPECT_EQ(xb::sys::readWhole(files, at("sparse"), 1 << 20, out), EFBIG);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(xb::sys::readWhole(files, at("fifo"), 1 << 20, out), ESPIPE);
  EXPECT_EQ(xb::sys::readWhole(files, at("plain"), 5, out), 0);
  EXPECT_EQ(out, "plain");
  EXPECT_EQ(xb::sys::readWhole(files, at("plain"), 4, out), EFBIG);
}

// The double fails exactly the call it names (the Nth matching one), on a path or on a
// descriptor opened with that path, and lets every other call through.
TEST_F(FilesRules, TheDoubleFailsOnlyTheNamedCall) {
  xb::sys::FaultyFiles faulty;
  faulty.inject({FileOp::Read, "plain", 2, EIO});
  int fd = -1;
  ASSERT_EQ(faulty.openRead(at("plain"), fd), 0);
  char buf[8];
  size_t got = 0;
  EXPECT_EQ(faulty.readAt(fd, 0, buf, sizeof buf, got), 0);
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(faulty.readAt(fd, 0, buf, sizeof buf, got), EIO);
  EXPECT_EQ(faulty.readAt(fd, 0, buf, sizeof buf, got), 0);
  EXPECT_EQ(faulty.close(fd), 0);
  EXPECT_EQ(faulty.struck(), 1);
  const std::vector<std::string> calls = faulty.calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], "openRead " + at("plain"));
  EXPECT_EQ(calls[4], "close " + at("plain"));

  // A fault with an action runs it at the named call, which goes on when it answers 0.
  xb::sys::FaultyFiles acting;
  int ran = 0;
  acting.inject({FileOp::Status, "plain", 2, 0, [&] { return ++ran == 1 ? 0 : EIO; }});
  struct stat st {};
  EXPECT_EQ(acting.status(at("plain"), st), 0);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(acting.status(at("plain"), st), 0);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(st.st_size, 5);
  EXPECT_EQ(acting.status(at("plain"), st), 0);
  EXPECT_EQ(ran, 1);
}

}  // namespace

namespace {

// A scratch folder goes with all it holds, a link in it as a name: what a link names stays.
TEST_F(FilesRules, ARemovedTreeTakesItsLinksAsNamesOnly) {
  const fs::path scratch = dir_ / "scratch";
  fs::create_directories(scratch / "inner");
  std::ofstream(scratch / "inner" / "run", std::ios::binary) << "run";
  fs::create_symlink(dir_ / "canary", scratch / "symlink");
  fs::create_directory_symlink(dir_ / "folder", scratch / "folderlink");
  fs::create_hard_link(dir_ / "plain", scratch / "second");
  std::ofstream(dir_ / "folder" / "kept", std::ios::binary) << "kept";
  EXPECT_EQ(xb::sys::removeTree(xb::sys::systemFiles(), scratch.string()), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch)));
  EXPECT_EQ(contents(dir_ / "canary"), "canary");
  EXPECT_EQ(contents(dir_ / "plain"), "plain");
  EXPECT_EQ(contents(dir_ / "folder" / "kept"), "kept");

  // A name that cannot go is told, and the rest still goes.
  fs::create_directories(scratch / "inner");
  std::ofstream(scratch / "inner" / "run", std::ios::binary) << "run";
  std::ofstream(scratch / "stuck", std::ios::binary) << "stuck";
  xb::sys::FaultyFiles faulty;
  faulty.inject({FileOp::Unlink, "stuck", 1, EACCES});
  EXPECT_EQ(xb::sys::removeTree(faulty, scratch.string()), EACCES);
  EXPECT_FALSE(fs::exists(scratch / "inner"));
  EXPECT_TRUE(fs::exists(scratch / "stuck"));
}

}  // namespace
