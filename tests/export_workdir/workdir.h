// A fresh pharmacy working directory per test: the runtime as the export run sets it up
// (the suite's settings, as the programs start), a headless screen, a recording
// command interpreter, and helpers to lay down small suite and interface tables.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xbase/core/value.h"
#include "xbase/platform/platform.h"
#include "xbase/table/dbf.h"
#include "xbase/term/backend.h"

namespace workdirtest {

using Row = std::vector<xb::Value>;  // values in field order; Nil leaves a field blank

inline xb::Value T(const char* s) { return xb::Value::text(s); }
inline xb::Value N(double n) { return xb::Value::number(n, 12, 2); }
xb::Value D(int y, int m, int d);
inline const xb::Value kNil{};

class WorkDir : public ::testing::Test {
 public:
  static std::string read(const std::string& file);
  static bool exists(const std::string& file);

 protected:
  void SetUp() override;
  void TearDown() override;

  void makeTable(const std::string& name, const std::vector<xb::FieldSpec>& fields,
                 const std::vector<Row>& rows);
  void makeBag(const std::string& table, const std::string& bag,
               const std::vector<std::pair<std::string, std::string>>& tags);  // tag, key
  // The delimited text copy of TABLE, as the driver writes it, returned as bytes.
  std::string textCopy(const std::string& table);
  // Compares FILE with the golden copy tests/data/AREA/GOLDEN (written there when the
  // environment variable XB_REGOLD is set, for a first hand check).
  void expectGolden(const std::string& area, const std::string& golden, const std::string& bytes);

  std::filesystem::path dir;
  std::shared_ptr<xb::sys::Recorder> rec;
  xb::term::HeadlessBackend* screen = nullptr;

 private:
  std::filesystem::path oldDir_;
};

// The interface tables trova_0 .. trova_7 and trova__x in the structures a suite installs
// (mksuite's own definition, the one the generated pharmacies get).
std::vector<xb::FieldSpec> interfaceFields(const std::string& table);
// A record of a table with FIELDS given by field name; the fields not named stay blank.
Row byName(const std::vector<xb::FieldSpec>& fields,
           const std::vector<std::pair<std::string, xb::Value>>& values);
// Creates the eight interface tables, empty.
void makeInterfaceTables(WorkDir& w);

}  // namespace workdirtest
