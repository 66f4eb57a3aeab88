/*
 * Helpers for tests that run the real programs out of process. contents and folder read files
 * back, and makePharmacy builds a pharmacy directory with the mksuite binary. bagProblems runs the
 * bag checker on each existing bag. runTolvo forks, sets the child's user, limits, directory,
 * streams and environment, then execs tolvo and waits for it.
 */
#include "tests/export/program_run.h"

#include <grp.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace exporttest {

std::string contents(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::map<std::string, std::string> folder(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = contents(e.path());
  return files;
}

// The directory is removed first so mksuite starts empty. The path is single-quoted for the shell,
// output is discarded, and the raw std::system status is returned.
int makePharmacy(const std::filesystem::path& dir, const std::string& args) {
  std::filesystem::remove_all(dir);
  return std::system((std::string(MKSUITE_BIN) + " '" + dir.string() + "' " + args + " >/dev/null").c_str());
}

std::string bagProblems(const std::filesystem::path& dir,
                        std::span<const std::pair<const char*, const char*>> bags) {
  // Starting with true lets an empty or all-missing list succeed. Each bag whose .cdx exists adds
  // an && step, so checking stops at the first failing bag.
  std::string cmd = "true";
  for (const auto& [table, bag] : bags)
    if (std::filesystem::exists(dir / (std::string(bag) + ".cdx")))
      cmd += std::string(" && ") + BAG_CHECK_BIN + " --table '" + (dir / table).string() + ".dbf' '" +
             (dir / bag).string() + ".cdx'";
  cmd = "(" + cmd + ") >'" + (dir / "checked.txt").string() + "' 2>&1";
  const int status = statusOf(std::system(cmd.c_str()));
  const std::string said = contents(dir / "checked.txt");
  std::filesystem::remove(dir / "checked.txt");
  // An empty result means every check passed. A failure with no output is reported by status, e.g.
  // "status 1".
  return status == 0 ? "" : said.empty() ? "status " + std::to_string(status) : said;
}

int runTolvo(const ProgramRun& how) {
  const pid_t child = fork();
  if (child == 0) {
    // Groups are dropped before setgid and setgid runs before setuid, because after setuid the
    // process can no longer change them.
    if (how.runAs != 0 &&
        (setgroups(0, nullptr) != 0 || setgid(how.runAs) != 0 || setuid(how.runAs) != 0))
      _exit(125);
    if (how.fileLimit != 0) {
      const rlimit r{how.fileLimit, how.fileLimit};
      setrlimit(RLIMIT_FSIZE, &r);
    }
    // Exit codes 125, 126 and 127 mark setup, redirection and exec failures, keeping them apart
    // from tolvo's own status.
    if (chdir(how.dir.c_str()) != 0 || !std::freopen("console.txt", "w", stdout) ||
        !std::freopen("errors.txt", "w", stderr) || !std::freopen("/dev/null", "r", stdin))
      _exit(126);
    setenv("PATH", how.path.c_str(), 1);
    unsetenv("COMSPEC");
    if (!how.fileFault.empty()) setenv("XB_FILE_FAULT", how.fileFault.c_str(), 1);
    if (how.writePid) std::ofstream("tolvo.pid") << getpid();
    execl(TOLVO_BIN, "tolvo", how.args[0].c_str(), how.args[1].c_str(), how.args[2].c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  // A death by signal maps to 128 plus the signal number, e.g. SIGKILL gives 137.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}  // namespace exporttest
