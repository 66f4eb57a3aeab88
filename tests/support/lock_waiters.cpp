#include "lock_waiters.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace xbtest {

bool lockWaiterOn(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // Lines of /proc/locks: "1: OFDLCK ADVISORY WRITE -1 fe:00:1234 100 100"; a blocked
  // request repeats its lock's line with "->" after the number. The file is major:minor:inode.
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, arrow, word;
    words >> number >> arrow;
    if (arrow != "->") continue;
    while (words >> word)
      if (word == id) return true;
  }
  return false;
}

bool awaitLockWaiter(const std::string& path, const std::function<bool()>& gaveUp) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!lockWaiterOn(path)) {
    if ((gaveUp && gaveUp()) || std::chrono::steady_clock::now() > guard) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace xbtest
