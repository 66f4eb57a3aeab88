// Checks that a bag's tags hold exactly the keys of their table: one entry per record that
// passes the tag's FOR condition, with the key the tag's expression gives for that record
// (the first record of each key in a unique tag), and nothing else.
#pragma once
#include <string>

#include "xbase/table/cdx/bag.h"

namespace cdxtest {

// Sets each tag's key type from its expression evaluated on the table's blank record, as
// the table layer does on opening (the bag does not store it).
void setKeyTypes(xb::cdx::Bag& bag, const std::string& tablePath);
// "" when every tag of BAG matches the table at TABLE_PATH, else per tag what is wrong:
// "TAG: N keys missing, M keys not in the table".
std::string checkAgainstTable(xb::cdx::Bag& bag, const std::string& tablePath);

}  // namespace cdxtest
