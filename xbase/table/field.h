// Field values: decoding a record's bytes into values and encoding values into them.
#pragma once
#include "xbase/core/value.h"
#include "xbase/table/dbf.h"

namespace xb {

// The value of field F in record REC (memo fields read through MEMO, which may be null).
void readField(const FieldInfo& f, const char* rec, const DbfTable& t, MemoFile* memo, Value& out);
// The value a never-assigned field reads as (phantom record at EOF).
Value emptyFieldValue(const FieldInfo& f);
// Writes V into field F of REC. Memo values are written to MEMO at once. Throws
// DBFCDX/1020 (type) or DBFCDX/1021 (width; the field is filled with asterisks first).
void writeField(const FieldInfo& f, char* rec, const DbfTable& t, MemoFile* memo, const Value& v);
// The memo block a memo field points to (0 = none).
uint32_t memoBlock(const FieldInfo& f, const char* rec);
bool isMemoField(const FieldInfo& f);
// Points memo field F of REC at BLOCK (0 = no memo).
void setMemoBlock(const FieldInfo& f, char* rec, uint32_t block);

}  // namespace xb
