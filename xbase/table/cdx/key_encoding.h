// How values become CDX key bytes (and back, for dumps).
#pragma once
#include <string>
#include <string_view>

#include "xbase/core/value.h"
#include "xbase/table/cdx/bag.h"

namespace xb::cdx {

// Key type letter of a value: 'C' text, 'N' number, 'D' date, 'L' logical, 'T' timestamp.
char keyTypeOf(const Value& v);
// Encodes V for a tag of KEYTYPE and KEYLEN: text padded with blanks or cut; numbers and
// dates as 8-byte order-preserving doubles; logicals 'T'/'F'. A value of another type than
// the tag's gives an empty string (a seek that finds nothing, as the engine does).
std::string encodeKey(const Value& v, char keyType, int keyLen);
// For a seek: text is NOT padded (prefix match), other types as encodeKey.
std::string encodeSeekKey(const Value& v, char keyType, int keyLen);
Value decodeKey(std::string_view key, char keyType);

// Whether a sought value of V's type can match an order of KEYTYPE (dates and timestamps
// match each other). The table layer checks this first: a text order takes the empty string
// as "match the first entry", so a mismatched value must not be turned into a seek at all.
bool seekTypeMatches(const Value& v, char keyType);
// The comparison a seek of V in an order of KEYTYPE uses (a date in a timestamp order
// matches the whole day).
SeekMode seekModeFor(const Value& v, char keyType);

}  // namespace xb::cdx
