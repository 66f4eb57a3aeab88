// On-disk constants of a CDX bag: page geometry, header offsets and bit fields.
// Every number the reader or writer needs about the file lives here, named.
#pragma once
#include <cstdint>

namespace xb::cdx::fmt {

constexpr uint32_t kPageSize = 512;
constexpr uint32_t kHeaderSize = 1024;     // bag header and every tag header: two pages
constexpr uint32_t kNoPage = 0xFFFFFFFFu;  // sibling link at either end of a level
constexpr int kMaxKeyLen = 240;

// Header (bag header at 0 and every tag header share the layout).
constexpr uint32_t kHdrRoot = 0;         // root node offset, LE
constexpr uint32_t kHdrFreeHead = 4;     // free-page list head, LE (bag header only)
constexpr uint32_t kHdrCounter = 8;      // change counter, BIG-endian (bag header only)
constexpr uint32_t kHdrKeyLen = 12;      // LE 16
constexpr uint32_t kHdrOptions = 14;
constexpr uint32_t kHdrSignature = 15;   // always 1
constexpr uint32_t kHdrHeaderLen = 16;   // LE 16: 1024
constexpr uint32_t kHdrPageLen = 18;     // LE 16: 512
constexpr uint32_t kHdrEngineSig = 20;   // "RCHB" in the bag header only
constexpr uint32_t kHdrDescending = 502; // LE 16
constexpr uint32_t kHdrForPos = 504;
constexpr uint32_t kHdrForLen = 506;     // including the NUL
constexpr uint32_t kHdrKeyPos = 508;
constexpr uint32_t kHdrKeyLenExpr = 510; // including the NUL
constexpr uint32_t kHdrPool = 512;       // expression pool, 512 bytes
constexpr uint32_t kPoolSize = 512;
constexpr uint32_t kMaxExprText = 510;   // key + FOR text together

constexpr uint8_t kOptUnique = 0x01;
constexpr uint8_t kOptFor = 0x08;
constexpr uint8_t kOptCompact = 0x20;
constexpr uint8_t kOptCompound = 0x40;
constexpr uint8_t kOptStructure = 0x80;
constexpr uint8_t kOptPlainTag = kOptCompact | kOptCompound;                     // 0x60
constexpr uint8_t kOptDirectory = kOptCompact | kOptCompound | kOptStructure;    // 0xE0
constexpr uint8_t kSignature = 0x01;
constexpr char kEngineSig[4] = {'R', 'C', 'H', 'B'};

constexpr int kDirKeyLen = 10;  // tag names, blank padded

// Node header, common to leaves and interior nodes.
constexpr uint32_t kNodeAttr = 0;   // LE 16
constexpr uint32_t kNodeCount = 2;  // LE 16
constexpr uint32_t kNodeLeft = 4;   // LE 32
constexpr uint32_t kNodeRight = 8;  // LE 32
constexpr uint16_t kAttrRoot = 0x01;
constexpr uint16_t kAttrLeaf = 0x02;
constexpr uint32_t kInteriorEntries = 12;
constexpr uint32_t kInteriorSpace = kPageSize - kInteriorEntries;  // 500

// Leaf header after the common part.
constexpr uint32_t kLeafFree = 12;      // LE 16, exact gap between entries and key bytes
constexpr uint32_t kLeafRecMask = 14;   // LE 32
constexpr uint32_t kLeafDupMask = 18;
constexpr uint32_t kLeafTrlMask = 19;
constexpr uint32_t kLeafRecBits = 20;
constexpr uint32_t kLeafDupBits = 21;
constexpr uint32_t kLeafTrlBits = 22;
constexpr uint32_t kLeafEntryBytes = 23;
constexpr uint32_t kLeafEntries = 24;
constexpr uint32_t kLeafSpace = kPageSize - kLeafEntries;  // 488
constexpr int kMinEntryBytes = 3;

// Index lock: one byte far beyond any real file size, shared by every engine on the bag.
constexpr int64_t kIndexLockOffset = 0x7FFFFFFE;

inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint32_t get32be(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
inline void put32be(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

}  // namespace xb::cdx::fmt
