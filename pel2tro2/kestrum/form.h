// The form the Kestrum text files share: "|" between fields, CR LF after every line, a last
// line "FIN", 16-character amounts, dates as the run writes them, and names made of a prefix,
// the pharmacy's two-digit code and the start date.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>


namespace pel2tro2::kestrum {

inline constexpr std::string_view kCrLf = "\r\n";

// Records the files walk between two renewals of their read locks: the tables they read are
// the export's own work tables, which no workstation writes.
inline constexpr int kStretch = 4096;
inline constexpr std::string_view kSep = "|";

// An amount in 16 characters with two decimals, right-aligned; 16 asterisks when it does not fit.
std::string amount(double value);
// dd/mm/yyyy in the run's date format; the empty date keeps its two slashes among blanks.
std::string date(int32_t julian);
// A fiscal or record number right-aligned in WIDTH characters.
std::string rightNumber(double value, int width);
// PREFIX + CODIGO_FAR + "_" + yyyymmdd of FE1 + ".txt".
std::string fileName(std::string_view prefix, std::string_view codigoFar, int32_t fe1);

// Builds one file in memory: fields joined by "|", an optional "|" after the last field.
class TextFile {
 public:
  explicit TextFile(bool barAfterLast) : barAfterLast_(barAfterLast) {}
  TextFile& field(std::string_view f);
  void endLine();
  // Appends whole lines made by another file of the same form (a walk that sorts its lines).
  void lines(std::string_view made) { text_ += made; }
  // Appends "FIN", CR LF and writes the whole text to NAME, replacing the file whole (with
  // the run's other outputs during a run). A file that cannot be written stops the run with
  // the output error naming it.
  void finish(const std::string& name);
  const std::string& text() const { return text_; }

 private:
  bool barAfterLast_;
  bool lineOpen_ = false;
  std::string text_;
};

}  // namespace pel2tro2::kestrum
