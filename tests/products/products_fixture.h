// The tools module's test runtime with the product routines registered, a business date,
// a second process that holds locks, and a check that a table's bags follow its records.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"  // tests/tolvo_base
#include "second_process.h"

namespace tolvo::test {

class ProductsTest : public BaseTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The business date that DATE1 reads (table "fecha", named by ARCH_FECHA).
  void businessDate(int y, int m, int d);
  // Runs TAKE in a second process, which keeps what it took until letGo() (at the latest
  // when the test ends); returns once TAKE has succeeded there.
  // Once let go, THEN runs there while what TAKE took is still held.
  void holdInChild(const std::function<bool()>& take, const std::function<bool()>& then = {});
  // The second process lets go and has exited when this returns; holding() says whether
  // it still holds.
  void letGo();
  bool holding() const;
  // The same, from a thread of its own, once someone is seen blocked on a lock of the file
  // PATH; true afterwards when it went that way.
  void letGoWhenBlockedOn(const std::string& path);
  bool sawBlocked() const;
  // Lets go (when not yet) and reports: true when the second process did all it was asked.
  bool childFinished() { return other_.finish(); }
  // "" when every order of the bags BAGS of TABLE has one key per record and each key is
  // its record's key expression; otherwise what is wrong.
  std::string bagsFollowRecords(const std::string& table, const std::vector<std::string>& bags);
  // The values of FIELD over TABLE in record order.
  std::vector<std::string> column(const std::string& table, const std::string& field);

 private:
  xbtest::SecondProcess other_;
};

}  // namespace tolvo::test
