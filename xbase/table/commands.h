// Table commands that work on whole tables: COPY STRUCTURE, COPY TO, APPEND FROM, TOTAL,
// the delimited text copy, ZAP, and the file functions FILE, FERASE and __COPYFILE.
// They read the current work area in its traversal order (controlling order, filter,
// SET DELETED) unless said otherwise.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table/workarea.h"

namespace xb {

// COPY STRUCTURE TO target: same fields (memo included), no records.
void copyStructure(WorkArea& src, std::string_view target);
// COPY TO target [FOR cond]: records in traversal order from the top, deleted marks kept,
// memo contents copied. Returns the number of records written.
long copyTo(WorkArea& src, std::string_view target, std::string_view forCond = {});
// APPEND FROM source [FOR cond] into DST: fields matched by name; whole records copied
// byte for byte when both structures are identical and carry no memo, else value by value
// (text cut, numbers re-rounded; DBFCDX/1020 / 1021 stop the run and leave the failed
// record marked deleted). FOR is evaluated in the source. Returns records appended.
// READAHEAD: the source is a table nobody else writes meanwhile (a program's own work
// table), so it is read through the read-ahead window instead of a record per read.
// EACH, when given, is called on every record appended, DST standing on it, once its
// fields are copied (a program's own touch to the copy, as a REPLACE after each record).
long appendFrom(WorkArea& dst, std::string_view source, std::string_view forCond = {},
                bool readAhead = false, const std::function<void(WorkArea& dst)>& each = {});
// TOTAL ON key FIELDS fields TO target [FOR cond]: one record per run of records with
// exactly equal key among those satisfying FOR: the group's first satisfying record with
// the listed fields replaced by their sums; target = source structure without memo fields.
long total(WorkArea& src, std::string_view keyExpr, const std::vector<std::string>& fields,
           std::string_view target, std::string_view forCond = {});
// COPY TO target DELIMITED: the suite's text copy (".txt" added when no extension): one
// line per record in record-number order (SET DELETED and a filter still apply), CR LF ends, text in double quotes without trailing blanks, numbers
// without leading blanks, dates yyyymmdd, logicals T/F, memo fields left out; a comma only
// after something was written on the line; 0x1A at the end; no records: an empty file.
long copyDelimited(WorkArea& src, std::string_view target, std::string_view forCond = {});

// FILE(name): wildcards * and ? allowed; letter case ignored.
bool fileExists(std::string_view name);
// Erases NAME: 0, or the errno that stopped it (ENOENT when there was nothing to erase).
int eraseFile(std::string_view name);
// FERASE(name): 0, or -1 with FERROR() set (2 when missing).
int fileErase(std::string_view name);
int fileError();  // FERROR() of the last file function
// __COPYFILE(src, dst): replaces DST; a missing source is BASE/2012 "Open error".
void copyFile(std::string_view src, std::string_view dst);

}  // namespace xb
