// Prints a table as our engine reads it, in the golden-file format of the table tests
// (FORMAT ... END): header, fields, records, every order's walk and seek probes.
#pragma once
#include <string>
#include <vector>

namespace xb::dbfdump {

struct Options {
  std::string dir;
  std::string table;              // name without extension
  std::vector<std::string> bags;  // attached in this order; none: the production bag if present
  bool keys = false;              // K lines with each walk entry's key
  std::string probes;             // text holding SEEK lines (anything after " : " is ignored)
};

std::string dump(const Options& o);

// Text token of the format: quoted, \\ \" and \xHH escapes.
std::string quote(std::string_view bytes);

}  // namespace xb::dbfdump
