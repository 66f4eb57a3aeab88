// The files a program hands to others (text copies, exchange files, reports): written under
// a temporary name beside the file they replace and put in place by rename only once whole,
// so a reader sees the earlier file or the new one, never a cut one. Every write, close and
// rename is checked; a failure is the standard output error naming the file and the DOS
// error. No output is ever written through a symbolic link: a temporary is created
// exclusively and never follows one, a rename replaces a link planted under the name, and a
// report that is added to refuses one.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xb {

// What a temporary adds to the name of the file it replaces: "trova_0.txt.xbnew". No program
// of the suite reads such a name, and a job that picks up *.txt or *.xls never sees one.
inline constexpr std::string_view kNewFileSuffix = ".xbnew";

// One file replacing the file at path TARGET whole (a path as path::resolve gives it, so a
// file named in another letter case is the one replaced).
class OutputFile {
 public:
  // Creates the temporary (exclusively, mode 0666 less the umask); a temporary of that name
  // left by a program killed while writing is removed first. A folder standing under the
  // target's name is refused here, before anything is written. OP names the command in
  // the error report.
  explicit OutputFile(std::string target, std::string op = {});
  ~OutputFile();  // not put in place: the temporary goes, the earlier file stays
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view bytes);
  // Closes the temporary: the file is complete.
  void finish();
  // Finishes it and renames it onto the target.
  void putInPlace();
  const std::string& target() const { return target_; }

 private:
  std::string target_, temp_, op_;
  int fd_ = -1;
  bool placed_ = false;
};

// The outputs of one run, replaced together: each file is complete under its temporary
// before any is put in place; the reports the run adds to are added to after that. A set
// that goes away before putInPlace (an error, a stop) removes its temporaries and leaves
// every earlier file as it was.
class OutputSet {
 public:
  OutputSet() = default;
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // A file of the set at path TARGET (a second one for the same path replaces the first).
  OutputFile& create(std::string target, std::string op = {});
  // TEXT to be added at the end of the file at path TARGET once the files are in place. A
  // name that is not a plain file (a link, a folder) or that may not be written is refused
  // now, before anything is replaced.
  void appendLater(std::string target, std::string text, std::string op = {});
  // Finishes every file, then renames each onto its target, in the order they were made.
  void putInPlace();
  // Adds the reports' texts, in the order they were given.
  void appendReports();

  // While a Scope lives, the runtime's writers (COPY TO ... DELIMITED, writeWholeFile,
  // appendOutput) put their files in SET instead of in place at once.
  class Scope {
   public:
    explicit Scope(OutputSet& set);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    OutputSet* saved_;
  };
  static OutputSet* current();

 private:
  struct Append {
    std::string target, text, op;
  };
  std::vector<std::unique_ptr<OutputFile>> files_;
  std::vector<Append> appends_;
};

// TEXT as the whole of file NAME (a name of the suite, found as path::resolve finds it): in
// the current set, or put in place at once when none.
void writeWholeFile(std::string_view name, std::string_view text, const std::string& op = {});
// TEXT added at the end of file NAME (created when missing), opened for appending without
// following a link: in the current set after its files, or at once when none.
void appendOutput(std::string_view name, std::string text, const std::string& op = {});

// Removes the temporaries that a program killed while writing left in folder DIR.
void removeStaleOutputs(const std::string& dir = ".");

// Tests: FAULT is asked before every create, write, close, rename and append of an output,
// with the target's path and the action ("create", "write", "close", "rename", "append"); a non-zero
// errno it returns makes that action fail with it. An empty function clears it.
using OutputFault = std::function<int(const std::string& target, std::string_view action)>;
void setOutputFault(OutputFault fault);

}  // namespace xb
