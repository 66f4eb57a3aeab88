// Number counters: numeros (one record per two-letter code) and numeros2 (one counter).
#pragma once
#include <string>

#include "tolvo/base/bind/args.h"

namespace tolvo {

// GET_NUM's number comes back at the width of NUCOM, as the field's value itself would;
// TOMANUM1's is NUCOM + 1, a computed number of the default width; 0 (a plain number)
// when there is no counter.

// Next number of counter QUE (stored NUCOM + 1, stored back under a file lock); 0 when
// numeros has no such counter. A numeros already open stays open on the counter.
Number TOMANUM1(std::string QUE);
// Stored number of counter QUE, unchanged; 0 when there is no such counter.
Number GET_NUM(std::string QUE);
// Next number of the single counter of numeros2 (under a record lock, committed).
Number GET_UT();

}  // namespace tolvo
