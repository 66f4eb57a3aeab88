// The files a program hands to others (text copies, exchange files, reports): written under
// a temporary name beside the file they replace and put in place by rename only once whole,
// so a reader sees the earlier file or the new one, never a cut one. Every write, close and
// rename is checked; a failure is the standard output error naming the file and the DOS
// error. No output is ever written through a link: a temporary is created exclusively and
// never follows one, a rename replaces a symbolic link planted under the name, a report that
// is added to refuses one, and a name sharing its file with another (a hard link) is refused.
// Every step goes through the file layer (xb::files()).
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xb {

// What a temporary adds to the name of the file it replaces: "trova_0.txt.xbnew". No program
// of the suite reads such a name, and a job that picks up *.txt or *.xls never sees one.
inline constexpr std::string_view kNewFileSuffix = ".xbnew";
// What the earlier file is kept as while its set is put in place: "trova_0.txt.xbold".
inline constexpr std::string_view kOldFileSuffix = ".xbold";

// One file replacing the file at path TARGET whole (a path as path::resolve gives it, so a
// file named in another letter case is the one replaced).
class OutputFile {
 public:
  // Creates the temporary (exclusively, mode 0666 less the umask); a temporary of that name
  // left by a program killed while writing is removed first. A folder, a FIFO or device,
  // or a file with a second name (a hard link) under the target's name is refused here,
  // before anything is written. OP names the command in the error report.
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

// The outputs of one run, replaced together. Each file is complete under its temporary
// before any is put in place (a report the run adds to is a new whole copy: its earlier
// text, then the run's); then a journal in the folder names the set, the earlier files are
// kept as backups, the renames run, and the journal and backups go. A rename that fails
// puts back the ones done, so the folder holds the earlier set or the new one, never a mix;
// a program killed while the renames run leaves the journal, and finishInterruptedSet
// completes the set at the next start. A set that goes away before putInPlace (an error, a
// stop) removes its temporaries and leaves every earlier file as it was.
class OutputSet {
 public:
  OutputSet() = default;
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // A file of the set at path TARGET (a second one for the same path replaces the first).
  OutputFile& create(std::string target, std::string op = {});
  // TEXT added at the end of the file at path TARGET: the set replaces it with its earlier
  // text followed by every TEXT given for it. A name that is not a plain file with one name
  // (a link of either kind, a folder) or that cannot be read is refused now, before
  // anything is replaced.
  void appendLater(std::string target, std::string text, std::string op = {});
  // A file of the set that another program writes whole under the temporary name returned
  // (removed first when an earlier program left one). When it is not there as a plain file
  // at putInPlace, the earlier file is removed with the set: it belongs to another set.
  std::string adopt(std::string target);
  // The file at path TARGET is removed when the set is put in place (an earlier output that
  // this run does not make again); an adopted file of that name leaves the set.
  void removeWith(std::string target);
  // Closes every file of the set: each is whole under its temporary.
  void finish();
  // Finishes every file, then replaces the earlier files with them, all or none. A name
  // that has come to share its file with another since is refused before the first rename.
  void putInPlace();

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
  OutputFile* find(const std::string& target);
  std::vector<std::unique_ptr<OutputFile>> files_;
  std::vector<std::string> adopted_, removed_;
};

// The journal of a set being put in place, in the folder of its files.
inline constexpr std::string_view kSetJournal = "outputs.xbset";

// What finishInterruptedSet did with the journal a killed program left.
enum class Interrupted {
  None,      // no journal: the last set was put in place whole, or not at all
  Finished,  // the renames were under way: the new set is in place now
  Undone,    // a rename had failed and was being undone: the earlier set is back
};
// Completes, in folder DIR, the set whose putInPlace a killed program left half-done, before
// anything else touches the folder (its program holds the folder). Throws the output error
// naming the file when a rename fails; the journal then stays for the next start.
Interrupted finishInterruptedSet(const std::string& dir = ".");

// TEXT as the whole of file NAME (a name of the suite, found as path::resolve finds it): in
// the current set, or put in place at once when none.
void writeWholeFile(std::string_view name, std::string_view text, const std::string& op = {});
// TEXT added at the end of file NAME (created when missing), never through a link: a new
// whole copy put in place with the current set, or at once when none.
void appendOutput(std::string_view name, std::string text, const std::string& op = {});

// Removes the temporaries and backups that a program killed while writing left in folder
// DIR (call after finishInterruptedSet).
void removeStaleOutputs(const std::string& dir = ".");

}  // namespace xb
