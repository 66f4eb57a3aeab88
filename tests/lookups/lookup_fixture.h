// The look-ups' fixture: a generated pharmacy (made once, copied for each test), the data
// root on its PLG folder, the list colours, and F1 pressed in an entry field with the keys
// a person types at the list.
#pragma once
#include <string>
#include <vector>

#include "fixture.h"  // the tools base's fixture (tests/tolvo_base)

namespace tolvo::test {

// What one F1 did, seen from the entry field's side.
struct F1Result {
  std::vector<int> typed;         // the keys left in the keyboard buffer for the field
  std::string screenBefore, screenAfter;
  std::string colourBefore, colourAfter;
  std::string aliasBefore, aliasAfter;
  bool ran = false;
};

class LookupTest : public BaseTest {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // Edits the variable VAR (created public with INITIAL) in one entry field with F1 bound to
  // the look-up, and types KEY (F1 unless told) followed by LIST_KEYS. The keys the look-up
  // typed back are taken from the buffer (and typed into the field when RESTUFF).
  F1Result pressF1(const std::string& var, xb::Value initial, std::vector<int> listKeys,
                   int key = 28, bool restuff = false);
  // The look-up called directly with TAG, the keys typed at the list queued first.
  F1Result direct(const std::string& tag, std::vector<int> listKeys);
  // Opens TABLE under its alias in a new area with BAGS, as a host program holds it.
  void openHost(const std::string& table, const std::vector<std::string>& bags = {});
  // The host's plan table positioned on plan CODIGO.
  void openPlan(double codigo);
  // Sets a field of the current record of the area ALIAS.
  void setField(const std::string& alias, const std::string& field, xb::Value v);
  static std::vector<int> text(const std::string& s);

  F1Result* current_ = nullptr;
  bool restuff_ = false;
};

}  // namespace tolvo::test
