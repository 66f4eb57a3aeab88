// On-disk facts of DBF tables and FPT memo files, in one place.
#pragma once
#include <cstdint>

namespace xb::dbf {

// --- DBF header (32 bytes) ---
constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr int kOffVersion = 0;       // 0x03 plain, 0xF5 with FPT memo
constexpr int kOffYear = 1;          // year - 1900
constexpr int kOffMonth = 2;
constexpr int kOffDay = 3;
constexpr int kOffRecCount = 4;      // LE uint32; the file must hold that many (count from size)
constexpr int kOffHeaderLen = 8;     // LE uint16
constexpr int kOffRecordLen = 10;    // LE uint16, deletion flag included
constexpr int kOffTableFlags = 28;   // bit 0: production bag attached
constexpr int kOffCodePage = 29;
constexpr uint8_t kVersionPlain = 0x03;
constexpr uint8_t kVersionFpt = 0xF5;
constexpr uint8_t kFlagProductionBag = 0x01;
constexpr uint8_t kDescriptorEnd = 0x0D;  // followed by one 0x00 byte in what we write
constexpr uint8_t kEofMark = 0x1A;
constexpr char kActive = ' ';
constexpr char kDeleted = '*';

// --- field descriptor (32 bytes) ---
constexpr int kFdName = 0;         // 11 bytes, NUL padded, at most 10 characters
constexpr int kFdType = 11;
constexpr int kFdOffset = 12;      // LE uint32; only the hidden _NullFlags field carries it
constexpr int kFdLen = 16;
constexpr int kFdDec = 17;         // for C: high byte of the length
constexpr int kFdFlags = 18;
constexpr int kFdAutoNext = 19;    // LE uint32 (auto-increment)
constexpr int kFdAutoStep = 23;
constexpr int kFdRowVersion = 24;  // LE uint64 (row version field)
constexpr uint8_t kFieldHidden = 0x01;
constexpr uint8_t kFieldNullable = 0x02;
constexpr uint8_t kFieldBinary = 0x04;
constexpr uint8_t kFieldAutoInc = 0x08;
constexpr const char* kNullFlagsName = "_NullFlags";

// --- lock offsets of the DBF (fcntl byte ranges) ---
// Variant A: production-bag state off; variant B: on.
constexpr int64_t kLockBaseA = 0x40000000;        // header/append byte; records follow
constexpr int64_t kFileLockStartA = 0x40000001;
constexpr int64_t kFileLockLenA = 0x3FFFFFFD;
constexpr int64_t kLockBaseB = 0x7FFFFFFE;        // header/append byte; record r at base - r
constexpr int64_t kFileLockStartB = 0x77FFFFFF;
constexpr int64_t kFileLockLenB = 0x07FFFFFF;

}  // namespace xb::dbf

namespace xb::fpt {

constexpr int kHeaderSize = 1024;
constexpr int kOffNextFree = 0;       // BE uint32, block number
constexpr int kOffBlockSize = 4;      // BE uint32
constexpr int kOffSignature = 8;      // "Harbour" + NUL
constexpr int kOffFlexSignature = 512;  // "FlexFile3" 0x03
constexpr int kOffReversePage = 524;  // LE uint32, byte offset
constexpr int kOffFreePage = 528;     // LE uint32, byte offset
constexpr int kOffCounter = 532;      // LE uint32
constexpr uint32_t kDefaultBlockSize = 64;
constexpr uint32_t kTypeText = 1;
constexpr uint32_t kTypeFreePage = 1000;
constexpr uint32_t kTypeFreeRun = 1001;
constexpr uint8_t kFiller = 0xAF;      // last byte of a memo's last block
constexpr uint32_t kPageDataLen = 1010;  // free-block page payload after its 8-byte header
constexpr uint8_t kPageFill = 0xAD;
constexpr int kMaxFreeItems = 126;
constexpr int64_t kMemoLockOffset = 0;   // 1 byte, write lock while a memo is written

}  // namespace xb::fpt
