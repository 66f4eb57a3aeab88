// Lock and open retries against a second process that really holds the lock: the box from
// the 5th try, the wait until the other process lets go, and the screen afterwards. The
// other process lets go on an event (the box shows, the append is seen blocked), never
// after a time.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "fixture.h"
#include "second_process.h"
#include "tolvo/base/base.h"
#include "tolvo/base/bind/platform.h"
#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace tolvo::test {
namespace {

class LockContentionTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    std::vector<std::vector<xb::Value>> rows;
    for (int i = 1; i <= 60; ++i) rows.push_back({N(i)});
    makeTable("stock", {{"CANT", 'N', 6, 0}}, rows);
    host().NORMAL = "W+/B";
    host().REVERSO = "B/W";
  }
  void TearDown() override {
    EXPECT_TRUE(other_.finish()) << "the holding process failed";
    BaseTest::TearDown();
  }

  // Runs TAKE in a second process, which holds what it took until it is let go (at the
  // latest when the test ends); returns once TAKE has succeeded there.
  void holdInChild(const std::function<bool()>& take) {
    ASSERT_TRUE(other_.hold(take)) << "the second process could not take the lock";
  }
  // Lets the second process go the first time the routine waits with TEXT on row ROW and
  // every typed key read.
  void releaseOnBox(int row, const std::string& text) {
    keys->whileWaiting = [this, row, text] {
      if (other_.running() && keys->script.empty() && keys->seenWith(row, text)) other_.release();
    };
  }

  xbtest::SecondProcess other_;
};

TEST_F(LockContentionTest, RecordLockWaitsWithItsBox) {
  holdInChild([] {
    xb::useArea("stock", {}, true, false);
    xb::area().goTo(57);
    return xb::area().rlock();
  });
  xb::useArea("stock", {}, true, false);
  xb::area().goTo(57);
  xb::console().setColor("gr+/r");
  xb::console().say(20, 10, "pantalla");
  const std::string before = xb::console().saveScreen();
  keys->type({27, 27, 27, 27, 27, 27});  // Esc does not end a lock wait
  releaseOnBox(21, "Registro: 57 En Uso");
  EXPECT_TRUE(RBLOQUEO2());
  EXPECT_FALSE(other_.running()) << "the lock was taken while the other workstation held it";

  const xb::term::Screen* box = keys->seenWith(21, "Registro: 57 En Uso");
  ASSERT_NE(box, nullptr) << "no lock box while waiting";
  EXPECT_NE(box->rowText(18).find(xb::cp850(" Tránsito Pesado En La Red ")), std::string::npos);
  EXPECT_EQ(box->rowText(20, 5, 22), "Archivo: STOCK.DBF");
  EXPECT_EQ(box->rowText(22, 5, 33), "(Reintentos Cada 1/2 Segundo)");
  EXPECT_EQ(box->at(18, 3).attr, 0x71u);   // REVERSO
  EXPECT_EQ(box->at(24, 1).attr, 0x1Fu);   // the margin in NORMAL
  EXPECT_EQ(keys->tones.front().freq, 3000);
  EXPECT_EQ(xb::console().saveScreen(), before);
  EXPECT_EQ(xb::console().attr(), 0x1Fu);  // NORMAL, not the caller's colour
  EXPECT_EQ(xb::console().cursor(), 1);
  EXPECT_EQ(xb::area().rlockList(), std::vector<uint32_t>{57});
}

TEST_F(LockContentionTest, FreeLockNeedsNoBox) {
  xb::useArea("stock", {}, true, false);
  xb::area().goTo(3);
  xb::console().setColor("gr+/r");
  EXPECT_TRUE(RBLOQUEO2());
  EXPECT_TRUE(RBLOQUEO());
  EXPECT_TRUE(keys->tones.empty());
  EXPECT_EQ(xb::console().attr(), 0x4Eu);  // untouched
}

TEST_F(LockContentionTest, FileLockWaitsForARecordLock) {
  holdInChild([] {
    xb::useArea("stock", {}, true, false);
    xb::area().goTo(3);
    return xb::area().rlock();
  });
  xb::useArea("stock", {}, true, false);
  releaseOnBox(21, "Bloqueado Por Otro Usuario");
  EXPECT_TRUE(RBLOQUEO());
  EXPECT_FALSE(other_.running()) << "the file was locked while the other workstation held a record";
  const xb::term::Screen* box = keys->seenWith(21, "Bloqueado Por Otro Usuario");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(box->rowText(18).find(xb::cp850(" Tránsito Pesado en la RED ")), std::string::npos);
  EXPECT_TRUE(xb::area().flock());  // held: taking it again succeeds
}

TEST_F(LockContentionTest, OpenRetriesWhileHeldExclusively) {
  holdInChild([] { return xb::useArea("stock", {}, /*shared=*/false, false) != 0; });
  const std::string before = xb::console().saveScreen();
  xb::select(2);
  releaseOnBox(19, "Archivo: stock.DBF");
  EXPECT_TRUE(NETUSE("stock", "ST"));
  EXPECT_FALSE(other_.running()) << "opened while the other workstation held it exclusively";
  EXPECT_EQ(xb::area().alias(), "ST");
  const xb::term::Screen* box = keys->seenWith(19, "Archivo: stock.DBF");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->rowText(20, 5, 38), "En Uso Exclusivo Por Otro Usuario ");
  EXPECT_EQ(box->rowText(22, 7, 24), xb::cp850("(«Esc» Interrumpe)"));
  EXPECT_EQ(xb::console().saveScreen(), before);
}

TEST_F(LockContentionTest, EscGivesUpTheOpen) {
  holdInChild([] { return xb::useArea("stock", {}, /*shared=*/false, false) != 0; });
  // Keys typed meanwhile wait in the buffer, where each retry looks without waiting.
  xb::console().keyPut(27);  // during the first four refusals: no box at all
  EXPECT_FALSE(NETUSE("stock"));
  EXPECT_EQ(keys->seenWith(19, "Archivo:"), nullptr);
  EXPECT_FALSE(xb::area().used());

  const std::string before = xb::console().saveScreen();
  keys->keepAll = true;  // the box is drawn and gone without a wait in between
  for (int k : std::initializer_list<int>{'a', 'b', 'c', 'd', 27}) xb::console().keyPut(k);  // Esc at the 5th refusal
  EXPECT_FALSE(NETUSE("stock"));
  EXPECT_NE(keys->seenWith(19, "Archivo: stock.DBF"), nullptr);
  EXPECT_EQ(xb::console().saveScreen(), before);
  EXPECT_EQ(xb::console().cursor(), 1);
}

TEST_F(LockContentionTest, AppendWaitsForTheHeaderLock) {
  // The other process holds the header (append) byte of the table.
  holdInChild([] { return xbtest::lockAppendByte("stock.dbf"); });
  xb::useArea("stock", {}, true, false);
  other_.releaseWhenBlockedOn("stock.dbf");
  APENDIZAR();
  EXPECT_TRUE(other_.sawWaiter()) << "the append did not wait for the header lock";
  EXPECT_EQ(xb::area().recno(), 61u);
  EXPECT_EQ(xb::area().rlockList(), std::vector<uint32_t>{61});
  // Whether the append lock waits in the table layer or is refused and retried here, a
  // notice, when one shows, names the table.
  if (const xb::term::Screen* box = keys->seenWith(12, "Problemas Insertando En Tabla")) {
    EXPECT_NE(box->rowText(12).find("Problemas Insertando En Tabla STOCK"), std::string::npos);
  }
}

TEST_F(LockContentionTest, BusinessDateAfterGivingUp) {
  makeTable("fecha", {{"FECHA", 'D', 8, 0}}, {{D(2020, 1, 1)}});
  host().ARCH_FECHA = "fecha";
  holdInChild([] { return xb::useArea("fecha", {}, /*shared=*/false, false) != 0; });
  for (int k : std::initializer_list<int>{'a', 'b', 'c', 'd', 27}) xb::console().keyPut(k);
  EXPECT_EQ(DATE1().jd, xb::today());
  EXPECT_EQ(host().SYS_FEC.text(), xb::dtoc(xb::today(), xb::rt().set));
}

TEST_F(LockContentionTest, NetworkAlarmEndsTheProgram) {
  host().INTENSO = "W+";
  xb::select(3);
  xb::useArea("stock", {}, true, false);
  keys->keepAll = true;
  xb::console().keyPut('x');  // the key that acknowledges it
  EXPECT_THROW(ALARMA(), plat::ProgramEnd);
  const xb::term::Screen* alarm = keys->seenWith(14, "Llame A Urgente A Pelago");
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(alarm->at(0, 0).ch, 0xB0u);
  EXPECT_EQ(alarm->at(24, 79).ch, 0xB0u);
  EXPECT_EQ(alarm->rowText(11, 16, 24), "Atencion!");
  EXPECT_EQ(alarm->rowText(13, 16, 61), "Existen Problemas Con Los Archivos En Esta Red");
  EXPECT_EQ(alarm->at(9, 13).ch, 0xDAu);
  EXPECT_EQ(alarm->at(12, 30).attr, 0x0Fu);
  ASSERT_GE(keys->tones.size(), 2u);
  EXPECT_EQ(keys->tones[0].freq, 300);
  EXPECT_EQ(keys->tones[1].freq, 700);
  EXPECT_FALSE(xb::area(3).used());
  EXPECT_EQ(xb::workAreas().currentNumber(), 1);
  EXPECT_EQ(rowText(0), std::string(80, ' '));
}

TEST_F(LockContentionTest, NetworkAlarmWithoutTerminalEndsAfterOneRound) {
  std::FILE* out = std::tmpfile();
  xb::rt().console = std::make_shared<xb::Console>(std::make_unique<xb::term::StreamBackend>(out));
  EXPECT_THROW(ALARMA(), plat::ProgramEnd);
  std::fclose(out);
}

}  // namespace
}  // namespace tolvo::test
