// The few Windows command lines that the suite itself issues, carried out on this machine
// as programs run with their arguments (never through a shell) and as work done here:
//   start <address>                         the desktop's "open" of the whole address
//   7z e <archives> [-o<dir>] [-y] [> nul]  7z once per archive matched, flat into <dir>
//   del <files> [> nul]                     the matched files removed by this program
// Names in them are the suite's ("\PLG\VADEMECU\*.ZIP"): mapped through the data root
// and the drive settings, wildcards matched without regard to case. "> nul" discards the
// program's output. Any other line is not one of these and goes to the interpreter.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace xb::sys {

struct SuiteCommand {
  enum class Kind { Start, Unpack, Delete };
  Kind kind = Kind::Start;
  std::vector<std::string> names;  // the address; the archives; the files (as written)
  std::string outDir;              // Unpack: -o<dir> as written ("" = working directory)
  bool quiet = false;              // "> nul"
};

// The words of a command line or a parameter text, as a program's start-up code splits
// them: blanks separate, double quotes group (the quotes themselves dropped).
std::vector<std::string> commandWords(const std::string& line);

// LINE as one of the forms above; nothing when it is not one of them.
std::optional<SuiteCommand> parseSuiteCommand(const std::string& line);

}  // namespace xb::sys
