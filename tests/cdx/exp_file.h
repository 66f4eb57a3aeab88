// Reader of the engine's expectation files (.exp) beside the golden bags, and the helpers
// that turn their value texts into key bytes.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace cdxtest {

struct ExpTag {
  int order = 0;
  std::string name, bagFile, keyExpr, forExpr;
  char keyType = 'C';
  int keyLen = 0;
  bool descending = false, unique = false;
  uint64_t keyCount = 0;
  std::vector<uint32_t> walk;
  std::vector<std::pair<uint32_t, std::string>> keys;  // K lines: record, value text
};

struct ExpSeek {
  std::string line;  // for messages
  std::string tag;
  char type = 'C';
  std::string value;
  bool soft = false, last = false, deleted = false;
  bool found = false, eof = false;
  uint32_t recno = 0;
  bool hasKey = false;
  std::string key;
};

struct ExpFile {
  uint32_t recCount = 0;
  std::set<uint32_t> deleted;
  std::vector<ExpTag> tags;
  std::vector<ExpSeek> seeks;
};

ExpFile readExp(const std::string& path);
// Key bytes of a value text of type TYPE ('C' text as is, N number, D yyyymmdd, T 17 digits,
// L T/F) for an order of KEYTYPE; "" when the types cannot meet.
std::string keyBytes(char type, const std::string& text, char keyType, int keyLen);
int32_t julian(int y, int m, int d);
std::string dataPath(const std::string& name);
// A copy of a data file in a fresh temporary directory (tests that write).
std::string tempCopy(const std::string& name);
std::string tempDir();
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// "" when A and B are equal, else where they first differ (never the bytes themselves).
std::string byteDiff(const std::string& a, const std::string& b);

}  // namespace cdxtest
