/*
 * Runs scripted sessions of the evaluator in a throwaway directory: SetUp creates it with mkdtemp
 * and fills it by running the suite maker with args_, and TearDown deletes it. replay writes the
 * script to a file, feeds it to the evaluator's standard input, checks the exit status and returns
 * the printed output; expectAnswers builds the script from steps and compares the output with
 * their answers.
 */
#include "pharmacy_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace xbtest {

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void PharmacySession::SetUp() {
  std::string tmpl = "/tmp/" + prefix_ + "_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  dir_ = tmpl;
  const std::string make = std::string(MKSUITE_BIN) + " " + dir_.string() + " " + args_ + " >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
}

void PharmacySession::TearDown() {
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

std::string PharmacySession::replay(const std::string& script, const std::string& env, int status) {
  std::ofstream(dir_ / "session.txt") << script;
  const std::string cmd = "cd " + dir_.string() + " && " + (env.empty() ? "" : env + " ") + XBEVAL_BIN +
                          " < session.txt > session.out";
  const int rc = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == status) << "xbeval ended with " << rc;
  return slurp(dir_ / "session.out");
}

void PharmacySession::expectAnswers(const std::vector<Step>& steps, const std::string& env) {
  std::string script;
  std::vector<std::string> expected;
  for (const Step& s : steps) {
    script += s.line + "\n";
    // Steps with no answer add no expected line, so they must print nothing: the comparison covers
    // every printed line, in order.
    if (!s.answer.empty()) expected.push_back(s.answer);
  }
  const std::string out = replay(script, env);
  std::vector<std::string> printed;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) printed.push_back(line);
  EXPECT_EQ(printed, expected) << out;
}

}  // namespace xbtest
