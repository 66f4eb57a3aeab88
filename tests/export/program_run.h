// What the tests that run the real export program share: a file's bytes, a folder's files,
// and `tolvo` started in a folder as a scheduler starts it (no terminal; console and error
// report to console.txt and errors.txt in the folder).
#pragma once
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <array>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <utility>

namespace exporttest {

// The bytes of file P; empty when it cannot be read.
std::string contents(const std::filesystem::path& p);
// The folder's files (not its sub-folders): name -> bytes.
std::map<std::string, std::string> folder(const std::filesystem::path& dir);
// A fresh pharmacy in DIR (anything there before removed), made by mksuite with ARGS; its
// exit status.
int makePharmacy(const std::filesystem::path& dir, const std::string& args);
// The exit status of a waited-for process, -1 when a signal ended it.
inline int statusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

// What the bag checker finds wrong in each bag of BAGS (table, bag) present in DIR, against
// its table; "" when all is well. A bag not made yet is not looked for.
std::string bagProblems(const std::filesystem::path& dir,
                        std::span<const std::pair<const char*, const char*>> bags);

struct ProgramRun {
  std::filesystem::path dir;           // the pharmacy's folder, where it runs
  std::array<std::string, 3> args;     // VARIANT START END
  std::string path;                    // its PATH
  std::string fileFault;               // XB_FILE_FAULT, when not empty
  rlim_t fileLimit = 0;                // writes limited to this many bytes a file (ulimit -f)
  uid_t runAs = 0;                     // another account (its own group, no others) when not 0
  bool writePid = false;               // its process number left in tolvo.pid
};
// Runs it and waits: its status, 128 + N when killed by signal N.
int runTolvo(const ProgramRun& how);

}  // namespace exporttest
