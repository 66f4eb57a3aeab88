// A fresh temporary directory, current while the guard lives, removed with everything in it.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

namespace xbeval::test {

class WorkDir {
 public:
  explicit WorkDir(const char* prefix) : old_(std::filesystem::current_path()) {
    std::string tmpl = std::string("/tmp/") + prefix + "_XXXXXX";
    dir_ = mkdtemp(tmpl.data());
    std::filesystem::current_path(dir_);
  }
  ~WorkDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path old_, dir_;
};

}  // namespace xbeval::test
