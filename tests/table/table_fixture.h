// A fresh runtime and a scratch directory per test; golden files copied in on demand.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "xbase/core/runtime.h"
#include "xbase/table/workarea.h"

namespace xb::test {

// Golden files live under the table folder of XB_TEST_DATA; rel may name a subfolder, as in
// "golden/tipos.dbf".
inline std::string dataPath(const std::string& rel) { return std::string(XB_TEST_DATA) + "/table/" + rel; }

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
inline std::string readFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Truncates, so the bytes replace any earlier contents.
inline void writeFile(const std::string& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << bytes;
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRuntime();
    namespace fs = std::filesystem;
    auto base = fs::temp_directory_path() / "xb_table_tests";
    fs::create_directories(base);
    std::string tmpl = (base / "tXXXXXX").string();
    // mkdtemp turns the six X's into a unique suffix and creates the folder, so each test gets its
    // own.
    dir_ = mkdtemp(tmpl.data());
    // Set after resetRuntime, so relative table names of this test resolve inside its scratch
    // folder.
    rt().set.defaultDir = dir_;
  }
  void TearDown() override {
    resetRuntime();
    std::filesystem::remove_all(dir_);
  }
  // Copies files of tests/data/table/SUB into the scratch directory (writable copies).
  void copyIn(const std::string& sub, std::initializer_list<std::string> names) {
    for (const auto& n : names) {
      std::filesystem::copy_file(dataPath(sub + "/" + n), dir_ + "/" + n,
                                 std::filesystem::copy_options::overwrite_existing);
      // Adds owner write so tests can patch or rewrite the copies.
      std::filesystem::permissions(dir_ + "/" + n, std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
    }
  }
  // n may hold subfolders, as in file("Sub/lower.cdx").
  std::string file(const std::string& n) const { return dir_ + "/" + n; }
  std::string dir_;
};

}  // namespace xb::test
