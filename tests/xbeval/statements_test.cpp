// The dot prompt's statements, each with its success and its failure, replayed as short
// scripts over a three-customer table. Every case starts from a fresh runtime and fresh
// copies of the tables.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/xbeval/work_dir.h"
#include "tolvo/base/bind/host.h"
#include "tools/xbeval/key_queue.h"
#include "tools/xbeval/prompt.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/functions.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace xbeval {
namespace {

// Replays prompt lines through an Evaluator and checks what each line prints: "" for a quiet
// statement, a type letter, a tab and the value, or "E", a tab and the error. SetUp resets the
// runtime, enters a fresh work directory, builds the cli and prod tables there, starts a console
// session and registers the table, console and form statements. TearDown undoes this in reverse,
// so the directory outlives both the evaluator and the runtime reset. The table-driven test
// rebuilds the fixture before every case. The ScriptedRun tests instead pipe scripts into the
// built program under chosen locales and inspect its output lines and exit status.
class Prompt : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared first so that makeTables and the statements start with no open areas or variables
    // left by an earlier test.
    xb::resetRuntime();
    dir_ = std::make_unique<test::WorkDir>("xbeval");
    // The tables land in the new work directory, because WorkDir has just made it the current
    // path.
    makeTables();
    console_ = &startSession();
    // A fresh evaluator holds no statements until the three add calls register them; the last case
    // shows that an unrecognised line is evaluated as an expression instead.
    ev_ = std::make_unique<Evaluator>();
    addTableStatements(*ev_);
    addConsoleStatements(*ev_);
    addFormStatements(*ev_);
  }
  void TearDown() override {
    // The evaluator goes first, then the runtime is reset while the work directory still exists,
    // and only then is the directory restored and removed.
    ev_.reset();
    xb::resetRuntime();
    dir_.reset();
  }

  // cli: customers 1 to 3 with bag cli (tags CLIENTE, NOMBRE); prod: one product.
  static void makeTables() {
    // CLIENTE is given the values 1 to 3 in record order, so CLIENTE equals RECNO() and SEEK n
    // lands on record n.
    xb::dbCreate("cli", {{"CLIENTE", 'N', 6}, {"NOMBRE", 'C', 20}});
    xb::useArea("cli", {}, false);
    const char* names[] = {"PEREZ", "ALVAREZ", "GOMEZ"};
    for (int i = 0; i < 3; ++i) {
      xb::area().appendBlank();
      xb::area().put("CLIENTE", xb::Value::number(i + 1, 6, 0));
      xb::area().put("NOMBRE", xb::Value::text(names[i]));
    }
    // Both tags go into one bag, cli, which takes the table's name; cliente becomes order 1 and
    // nombre order 2, as INDEXORD() shows in the cases. In NOMBRE order ALVAREZ (record 2) comes
    // first.
    xb::area().indexOn("cliente", "CLIENTE", "cli");
    xb::area().indexOn("nombre", "NOMBRE", "cli");
    // Everything is closed again, so each case starts with area 1 selected and unused.
    xb::area().close();
    // prod has one field, no records and no bag.
    xb::dbCreate("prod", {{"CODIGO", 'C', 7}});
    xb::closeAll();
  }

  // Every call starts a fresh console line and then returns exactly what the evaluator prints for
  // that line.
  std::string run(const std::string& line) {
    console_->newLine();
    return ev_->line(line);
  }

  std::unique_ptr<test::WorkDir> dir_;
  std::unique_ptr<Evaluator> ev_;
  // Not owned by the fixture; it points at the session that startSession returns.
  SessionBackend* console_ = nullptr;
};

// A script and what each of its lines prints ("" for a quiet statement).
struct Case {
  // Shown through SCOPED_TRACE when a line of this case fails.
  const char* what;
  // Pairs of input line and expected output, run in order against one shared state. Numbers print
  // padded to ten columns, e.g. "         2", and character fields keep their trailing blanks.
  std::vector<std::pair<std::string, std::string>> lines;
};

// Worked traces. In "USE NEW takes the lowest free area", prod takes area 1 and cli area 2; SELECT
// 1 followed by a bare USE frees area 1, so the next NEW reuses 1. In the SEEK case, SOFTSEEK with
// key 1.5 stops on CLIENTE 2, which is record 2. In the SET DELETED case, record 1 is deleted, so
// GO TOP lands on 2. In the KEYBOARD case, the second KEYBOARD replaces 'XY', and ';' reads back
// as 13.
const std::vector<Case> kCases = {
    {"USE with bag, alias and NEW",
     {{"USE cli INDEX cli ALIAS c SHARED NEW", ""}, {"ALIAS()", "C\tC"}, {"INDEXORD()", "N\t         1"},
      {"ORDNAME()", "C\tCLIENTE"}}},
    {"USE NEW takes the lowest free area and makes it current",
     {{"USE prod NEW", ""}, {"USE cli NEW", ""}, {"SELECT()", "N\t         2"}, {"SELECT 1", ""},
      {"USE", ""}, {"USE cli ALIAS c2 NEW", ""}, {"SELECT()", "N\t         1"}}},
    {"bare USE closes the current area",
     {{"USE cli", ""}, {"USE", ""}, {"ALIAS()", "C\t"}, {"USED()", "L\t.F."}}},
    {"USE of a missing table", {{"USE nada", "E\tDBFCDX/1001  Open error: nada.dbf (DOS Error 2: file not found)"}}},
    {"USE of an alias already open",
     {{"USE cli ALIAS x NEW", ""}, {"USE prod ALIAS x NEW", "E\tDBCMD/1011  Alias already in use: X"}}},
    {"USE READONLY refuses changes",
     {{"USE cli READONLY", ""}, {"REPLACE nombre WITH 'x'", "E\tDBFCDX/1025  Read-only: cli.dbf"}}},
    {"USE of a table held exclusively sets NETERR() and prints nothing",
     {{"USE cli EXCLUSIVE", ""}, {"USE cli ALIAS c2 SHARED NEW", ""}, {"NETERR()", "L\t.T."},
      {"SELECT()", "N\t         2"}, {"USED()", "L\t.F."}}},
    {"USE with a clause it does not know", {{"USE cli SIDEWAYS", "E\tBASE/1449  Syntax error: USE"}}},
    {"SELECT by alias, number and 0",
     {{"USE cli NEW", ""}, {"USE prod NEW", ""}, {"SELECT cli", ""}, {"SELECT()", "N\t         1"},
      {"SELECT 2", ""}, {"ALIAS()", "C\tPROD"}, {"SELECT 0", ""}, {"SELECT()", "N\t         3"},
      {"SELECT('prod')", "N\t         2"}, {"SELECT ('pr' + 'od')", ""}, {"ALIAS()", "C\tPROD"},
      {"SELECT (1)", ""}, {"ALIAS()", "C\tCLI"}}},
    {"SELECT of an unknown alias or of no name",
     {{"SELECT zz", "E\tBASE/1002  Alias does not exist: ZZ"}, {"SELECT", "E\tBASE/1449  Syntax error: SELECT"},
      {"SELECT (.T.)", "E\tBASE/1099  Argument error: SELECT"},
      {"SELECT 99999999999", "E\tBASE/1099  Argument error: SELECT"}}},
    {"SET INDEX TO attaches and detaches bags",
     {{"USE cli", ""}, {"SET INDEX TO cli", ""}, {"INDEXORD()", "N\t         1"}, {"SET INDEX TO", ""},
      {"INDEXORD()", "N\t         0"}}},
    {"SET INDEX TO a missing bag",
     {{"USE cli", ""}, {"SET INDEX TO nobag", "E\tDBFCDX/1003  Open error: nobag.cdx (DOS Error 2: file not found)"}}},
    {"SET ORDER TO by number and by tag",
     {{"USE cli INDEX cli", ""}, {"SET ORDER TO TAG nombre", ""}, {"INDEXORD()", "N\t         2"},
      {"GO TOP", ""}, {"NOMBRE", "C\tALVAREZ             "}, {"SET ORDER TO 0", ""},
      {"INDEXORD()", "N\t         0"}, {"SET ORDER TO 1", ""}, {"INDEXORD()", "N\t         1"}}},
    {"SET ORDER TO without a table",
     {{"SET ORDER TO 1", "E\tDBCMD/2001  Workarea not in use: TABLE"}}},
    {"GO, GOTO and SKIP",
     {{"USE cli", ""}, {"go bott", ""}, {"RECNO()", "N\t         3"}, {"goto 2", ""},
      {"RECNO()", "N\t         2"}, {"GO TOP", ""}, {"SKIP", ""}, {"SKIP 1+0", ""},
      {"RECNO()", "N\t         3"}, {"SKIP -5", ""}, {"BOF()", "L\t.T."}, {"GO 99", ""}, {"EOF()", "L\t.T."},
      {"GO 1", ""}, {"GO 99999999999", ""}, {"EOF()", "L\t.T."}}},
    {"GO to something that is no number",
     {{"USE cli", ""}, {"GO 'x'", "E\tBASE/1099  Argument error: GO"}}},
    {"GO and SKIP without a table",
     {{"GO TOP", "E\tDBCMD/2001  Workarea not in use: TABLE"},
      {"SKIP", "E\tDBCMD/2001  Workarea not in use: TABLE"}}},
    {"SEEK, with and without SOFTSEEK",
     {{"USE cli INDEX cli", ""}, {"SEEK 2", ""}, {"FOUND()", "L\t.T."}, {"NOMBRE", "C\tALVAREZ             "},
      {"SEEK 9", ""}, {"FOUND()", "L\t.F."}, {"EOF()", "L\t.T."}, {"SET SOFTSEEK ON", ""},
      {"SEEK 1.5", ""}, {"FOUND()", "L\t.F."}, {"RECNO()", "N\t         2"}}},
    {"SEEK without an order or without a key",
     {{"USE cli", ""}, {"SEEK 1", "E\tDBFCDX/1201  Work area not indexed: cli.dbf"},
      {"SEEK", "E\tBASE/1449  Syntax error: SEEK"}}},
    {"SET EXACT and SET DELETED",
     {{"SET EXACT ON", ""}, {"'abc' = 'ab'", "L\t.F."}, {"SET EXACT OFF", ""}, {"'abc' = 'ab'", "L\t.T."},
      {"USE cli", ""}, {"DELETE", ""}, {"SET DELETED ON", ""}, {"GO TOP", ""}, {"RECNO()", "N\t         2"},
      {"SET DELE OFF", ""}, {"GO TOP", ""}, {"RECNO()", "N\t         1"},
      {"SET DELETED MAYBE", "E\tBASE/1449  Syntax error: SET"}}},
    {"SET AUTOPEN decides whether the table's own bag opens with it",
     {{"SET AUTOPEN OFF", ""}, {"USE cli", ""}, {"ORDCOUNT()", "N\t         0"}, {"SET AUTOPEN ON", ""},
      {"USE cli", ""}, {"ORDCOUNT()", "N\t         2"}, {"INDEXORD()", "N\t         0"}}},
    {"REPLACE writes in order, alias->field too",
     {{"USE cli", ""}, {"GO 3", ""}, {"REPLACE cliente WITH 30, nombre WITH str(cliente, 2)", ""},
      {"NOMBRE", "C\t30                  "}, {"REPLACE cli->nombre WITH 'X, Y'", ""}, {"NOMBRE", "C\tX, Y                "},
      {"REPL nombre WITH 'ABBREV'", ""}, {"NOMBRE", "C\tABBREV              "}}},
    {"REPLACE errors",
     {{"USE cli", ""}, {"REPLACE nada WITH 1", "E\tBASE/1003  Variable does not exist: NADA"},
      {"REPLACE cliente WITH 'x'", "E\tDBFCDX/1020  Data type error: CLIENTE"},
      {"REPLACE cliente", "E\tBASE/1449  Syntax error: REPLACE"}}},
    {"REPLACE in a shared table wants the record lock",
     {{"USE cli SHARED", ""}, {"REPLACE nombre WITH 'Z'", "E\tDBFCDX/1022  Lock required: cli.dbf"},
      {"RLOCK()", "L\t.T."}, {"REPLACE nombre WITH 'Z'", ""}, {"NOMBRE", "C\tZ                   "}}},
    {"APPEND BLANK, DELETE and RECALL",
     {{"USE cli", ""}, {"APPE BLAN", ""}, {"RECNO()", "N\t         4"}, {"LASTREC()", "N\t         4"},
      {"DELETE", ""}, {"DELETED()", "L\t.T."}, {"RECALL", ""}, {"DELETED()", "L\t.F."}}},
    {"APPEND BLANK, DELETE and RECALL without a table",
     {{"APPEND BLANK", "E\tDBCMD/2001  Workarea not in use: TABLE"},
      {"DELETE", "E\tDBCMD/2001  Workarea not in use: DELETE"},
      {"RECALL", "E\tDBCMD/2001  Workarea not in use: RECALL"}}},
    {"DELETE in a shared table wants the record lock",
     {{"USE cli SHARED", ""}, {"DELETE", "E\tDBFCDX/1022  Lock required: cli.dbf"}}},
    {"CLOSE ALL",
     {{"USE cli NEW", ""}, {"USE prod NEW", ""}, {"CLOSE ALL", ""}, {"SELECT()", "N\t         1"},
      {"USED()", "L\t.F."}, {"SELECT('cli')", "N\t         0"}}},
    {"CLOSE of an unknown alias", {{"CLOSE zz", "E\tBASE/1002  Alias does not exist: ZZ"}}},
    {"COPY FILE and ERASE",
     {{"COPY FILE cli.dbf TO copia.dbf", ""}, {"FILE('copia.dbf')", "L\t.T."}, {"ERASE copia.dbf", ""},
      {"FILE('copia.dbf')", "L\t.F."}, {"ERASE copia.dbf", ""}, {"FERROR()", "N\t         2"},
      {"COPY FILE ('cli' + '.dbf') TO 'otra.dbf'", ""}, {"FILE('OTRA.DBF')", "L\t.T."},
      {"DELETE FILE otra.dbf", ""}, {"FILE('otra.dbf')", "L\t.F."}}},
    {"COPY FILE errors",
     {{"COPY FILE nada.txt TO otro.txt", "E\tBASE/2012  Open error: nada.txt (DOS Error 2: file not found)"},
      {"COPY FILE cli.dbf otro.txt", "E\tBASE/1449  Syntax error: COPY FILE"},
      {"ERASE", "E\tBASE/1449  Syntax error: ERASE"}}},
    {"KEYBOARD fills the buffer afresh",
     {{"KEYBOARD 'XY'", ""}, {"KEYBOARD 'A;'", ""}, {"INKEY()", "N\t        65"}, {"INKEY()", "N\t        13"},
      {"INKEY()", "N\t         0"}, {"KEYBOARD", "E\tBASE/1449  Syntax error: KEYBOARD"}}},
    {"assignment makes a public, keeps arrays and assigns elements",
     {{"n := 2 * 3", ""}, {"n", "N\t         6"}, {"M->n := n + 1", ""}, {"n", "N\t         7"},
      {"a := {1, {2, 3}}", ""}, {"a[2][1] := 'x'", ""}, {"a[2, 1]", "C\tx"}, {"LEN(a)", "N\t         2"}}},
    {"assignment errors",
     {{"a := {1}", ""}, {"a[2] := 1", "E\tBASE/1133  Bound error: array assign"},
      {"a[1][1] := 1", "E\tBASE/1069  Argument error: array assign"},
      {"nada[1] := 1", "E\tBASE/1003  Variable does not exist: NADA"},
      {"n := 'a' + 1", "E\tBASE/1081  Argument error: +"}, {"n", "E\tBASE/1003  Variable does not exist: N"}}},
    {"@ SAY/GET and READ edit a variable and a field of the current table",
     {{"x := SPACE(5)", ""}, {"USE cli", ""}, {"GO 2", ""}, {"@2,1 SAY 'N:' GET x PICTURE '@!'", ""},
      {"@ 3, 1 GET nombre", ""}, {"PRESS 'ab', ENTER, 'Z', ENTER", ""}, {"READ", ""}, {"x", "C\tAB   "},
      {"NOMBRE", "C\tZLVAREZ             "}, {"SCREEN", "\n\n N: AB\n ZLVAREZ" + std::string(21, '\n')}}},
    {"VALID keeps the field, WHEN skips it, READ SAVE keeps the list, CLEAR GETS empties it",
     {{"x := SPACE(3)", ""}, {"y := 'a'", ""}, {"@ 1,1 GET y WHEN .F.", ""},
      {"@ 2,1 GET x VALID x <> 'NO'", ""}, {"PRESS 'NO', ENTER, 'SI', ENTER", ""}, {"READ SAVE", ""},
      {"x", "C\tSI "}, {"y", "C\ta"}, {"CLEAR GETS", ""}, {"PRESS 'OK', ENTER", ""}, {"READ", ""},
      {"x", "C\tSI "}}},
    {"a key bound by name runs its routine during READ and reads back",
     {{"SET KEY -1 TO put_arroba()", ""}, {"SETKEY(-1)", "C\tPUT_ARROBA"}, {"x := SPACE(4)", ""},
      {"@ 1,1 GET x", ""}, {"PRESS 'a', F2, 'b', ENTER", ""}, {"READ", ""}, {"x", "C\ta@b "},
      {"SETKEY(-1, NIL)", "C\tPUT_ARROBA"}, {"SET KEY -1 TO", ""}, {"SETKEY(-1)", "U\tNIL"},
      {"SETKEY(-1, 'PUT_ENTER')", "U\tNIL"}, {"SETKEY(-1)", "C\tPUT_ENTER"}}},
    {"form statement errors",
     {{"@ 1 SAY 'x'", "E\tBASE/1449  Syntax error: @"}, {"@ 1,1", "E\tBASE/1449  Syntax error: @"},
      {"@ 1,1 SAY", "E\tBASE/1449  Syntax error: @"}, {"@ 1,1 GET nada", "E\tBASE/1003  Variable does not exist: NADA"},
      {"@ 'a',1 SAY 1", "E\tBASE/1099  Argument error: @"}, {"x := 1", ""},
      {"@ 1,1 GET x PICTURE 5", "E\tBASE/1099  Argument error: PICTURE"},
      {"@ 1,1 SAY 1 VALID .T.", "E\tBASE/1449  Syntax error: @"}, {"READ x", "E\tBASE/1449  Syntax error: READ"},
      {"SET KEY 28 TO nada", "E\tBASE/1001  Undefined function: NADA"},
      {"SET KEY 28 LAB8", "E\tBASE/1449  Syntax error: SET KEY"},
      {"SETKEY(28, 'NADA')", "E\tBASE/1001  Undefined function: NADA"}, {"PRESS", "E\tBASE/1449  Syntax error: PRESS"},
      {"PRESS .T.", "E\tBASE/1099  Argument error: PRESS"}, {"PRESS SNAP SIDEWAYS", "E\tBASE/1449  Syntax error: PRESS"}}},
    {"PRESS types at a screen that waits, KEYBOARD goes first and leaves the queued keys",
     {{"PRESS 'N'", ""}, {"KEYBOARD 'X'", ""}, {"KEYBOARD 'S'", ""},
      {"CARTEL_1G('Seguro?')", "L\t.T."}, {"CARTEL_1G('Seguro?')", "L\t.F."}}},
    {"a line that is no statement is an expression",
     {{"bogus statement", "E\tBASE/1449  Syntax error: &"}, {"SCREEN x", "E\tBASE/1449  Syntax error: SCREEN"}}},
};

// One test walks every case, so a failure names the case (through SCOPED_TRACE) and the line
// (through the streamed input).
TEST_F(Prompt, StatementsSucceedAndFailAsTheEngineDoes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Called by hand because gtest has already run SetUp once. Each case gets a fresh runtime,
    // evaluator and copy of the tables, and gtest's own TearDown cleans up after the last one.
    TearDown();
    SetUp();
    for (const auto& [in, want] : c.lines) EXPECT_EQ(run(in), want) << in;
  }
}

TEST_F(Prompt, HostVariablesAreTheSameStorageForCppAndTheLine) {
  // h is const, yet its members are assigned below. Each member reads and writes the same variable
  // that the prompt line sees by that name.
  const tolvo::Host& h = tolvo::host();
  EXPECT_EQ(run("ESCAPAR"), "N\t        27");  // declared as a host program starts them
  EXPECT_EQ(run("VDDR := 12"), "");
  // A number written by the line is read back through C++.
  EXPECT_EQ(h.VDDR.num(), 12);
  h.PERFIL2 = "AB";
  EXPECT_EQ(run("PERFIL2"), "C\tAB");
  EXPECT_EQ(run("CODIG2 := {'  12345', '    777'}"), "");
  EXPECT_EQ(run("CANTID := {2, 1}"), "");
  EXPECT_EQ(run("CANTID[2] := CANTID[1] * 5"), "");
  // at() counts from 1, like the line's subscripts. So at(2) is '    777', and CANTID[2] became 2
  // * 5 = 10.
  ASSERT_EQ(h.CODIG2.size(), 2u);
  EXPECT_EQ(h.CODIG2.at(2).str, "    777");
  EXPECT_EQ(h.CANTID.at(2).num, 10);
  // Resized from C++ first, so that DESC[1] exists for the line to read.
  h.DESC.resize(1);
  h.DESC.at(1) = xb::Value::text("ASPIRINA");
  EXPECT_EQ(run("DESC[1]"), "C\tASPIRINA");
}

TEST_F(Prompt, ScreenPrintsTheConsoleRowsWithBytesEscaped) {
  // A routine that returns nothing prints as "U", a tab and NIL.
  EXPECT_EQ(run("CARTEL_1('Hola', .T.)"), "U\tNIL");
  std::string screen = run("SCREEN");
  std::vector<std::string> rows;
  // Splits on '\n'. The last piece, after the final newline, is taken with npos, so 25 rows means
  // 24 newlines.
  for (size_t from = 0;;) {
    size_t nl = screen.find('\n', from);
    rows.push_back(screen.substr(from, nl - from));
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  // One entry per console row.
  ASSERT_EQ(rows.size(), 25u);
  bool boxed = false;
  for (const std::string& r : rows)
    if (r.find("Hola") != std::string::npos) {
      boxed = r.find("\\xB3") != std::string::npos;  // the box's side in CP850
      // Trailing blanks are stripped from each row, so the row ends with the '3' of the escaped
      // side "\xB3".
      EXPECT_EQ(r.back(), '3') << "trailing blanks are left off";
    }
  EXPECT_TRUE(boxed);
  // Nothing is drawn on the top row, and with trailing blanks stripped it prints as empty.
  EXPECT_EQ(rows[0], "");
}

TEST_F(Prompt, ARoutineWaitingForAKeyTakesWhatKeyboardStuffedThenEsc) {
  EXPECT_EQ(run("KEYBOARD 'S' + CHR(13)"), "");
  // 'S' answers the yes/no box, so it returns .T. and uses up the stuffed keys.
  EXPECT_EQ(run("CARTEL_1G('Seguro?')"), "L\t.T.");
  // The yes/no box switches Esc off: nothing stuffed, it would wait for ever.
  EXPECT_EQ(run("CARTEL_1G('Seguro?')"), "E\tTERM/0  Esc ignored: a key is awaited that cannot come");
  // A routine that polls for a key without waiting (the network alarm beeps until one comes)
  // gets Esc after a while instead of spinning; a single poll of the line finds nothing.
  EXPECT_EQ(run("INKEY()"), "N\t         0");
  // Neither a consuming poll nor a peek finds a key when nothing was stuffed.
  EXPECT_EQ(run("NEXTKEY()"), "N\t         0");
  int polls = 0;
  // Loops on inkey(), counting each empty poll, until a non-zero key arrives.
  xb::registerFunction("POLL_UNTIL_KEY", [&polls](std::span<xb::Value>) {
    int k = 0;
    while ((k = xb::console().keys().inkey()) == 0) ++polls;
    return xb::Value::integer(k);
  });
  EXPECT_EQ(run("POLL_UNTIL_KEY()"), "N\t        27");
  // The number of empty polls before Esc arrives is pinned exactly, so any change to that limit
  // fails here.
  EXPECT_EQ(polls, 999);
}

// Parses a PRESS list into queue items and prints each as its code, or as SNAP or SNAP COLOR.
TEST_F(Prompt, PressNamesKeysAsTheEngineNumbersThem) {
  std::vector<std::string> got;
  for (const KeyQueue::Item& i : pressItems("F3, chr(29), 'a\xD7', K_ESC, alt_c, SH_F1, F10, 300, "
                                            "ctrl_home, SNAP, snap color, ENTER"))
    got.push_back(i.snap ? (i.colours ? "SNAP COLOR" : "SNAP") : std::to_string(i.code));
  // Thirteen results from twelve entries: the string 'a\xD7' gives one code per byte, 97 and 215.
  // The number 300 passes as it is, and chr(29) and ctrl_home both give 29.
  EXPECT_EQ(got, (std::vector<std::string>{"-2", "29", "97", "215", "27", "302", "-10", "-9", "300",
                                           "29", "SNAP", "SNAP COLOR", "13"}));
}

TEST_F(Prompt, SnapPrintsTheScreenWhileARoutineWaitsThenTheNextKeyGoesThrough) {
  std::vector<std::string> snaps;
  // Redirects snaps into the vector instead of the normal output, so the test can read each one.
  keyQueue().print = [&](const std::string& s) { snaps.push_back(s); };
  // The queue holds SNAP, a, b, SNAP COLOR and Enter, taken in that order while the routine waits.
  EXPECT_EQ(run("PRESS SNAP, 'ab', SNAP COLOR, ENTER"), "");
  // The '@!' picture uppercases 'ab', and the field is four wide, so the answer is "AB  ".
  EXPECT_EQ(run("CARTEL_1G('Codigo?', SPACE(4), '2', '@!')"), "C\tAB  ");
  ASSERT_EQ(snaps.size(), 2u);
  // Every queued key, SNAP items included, was consumed by the routine.
  EXPECT_TRUE(keyQueue().empty());
  // Row 12 of each: the box's line with the question and the answer field, as typed so far;
  // with COLOR the box in GR+/R and the field in the enhanced N/W.
  auto row12 = [](const std::string& dump) {
    size_t at = 0;
    // Skips twelve newlines to reach the start of row 12.
    for (int r = 0; r < 12; ++r) at = dump.find('\n', at) + 1;
    return dump.substr(at, dump.find('\n', at) - at);
  };
  const std::string side = "\\xB3";
  // Before typing, the row is 7 + 39 = 46 cells between the sides. After "AB" it is 10 + 36 = 46,
  // so the box width holds.
  EXPECT_EQ(row12(snaps[0]), side + std::string(32, ' ') + "Codigo?" + std::string(39, ' ') + side);
  // With COLOR, a tab and the colour runs follow as column:colour. The field spans columns 41 to
  // 44: side at 0, 32 blanks, "Codigo?" ending at 39, a blank at 40, then the four-wide field,
  // with the box colour again from 45.
  EXPECT_EQ(row12(snaps[1]), side + std::string(32, ' ') + "Codigo? AB" + std::string(36, ' ') + side +
                                 "\t0:GR+/R 41:N/W 45:GR+/R");
  // Once the routine returns, no row of the live screen matches the snapped box row.
  EXPECT_EQ(run("SCREEN COLOR").find(row12(snaps[1])), std::string::npos) << "the box is gone";
}

TEST_F(Prompt, RestoreFromReadsAMemoryFile) {
  // The memory file is copied into the work directory, so RESTORE finds it by its bare name.
  std::filesystem::copy_file(XB_TEST_DATA "/table/formats/memvars.mem", "diaria.mem");
  EXPECT_EQ(run("RESTORE FROM diaria ADDITIVE"), "");
  EXPECT_EQ(run("NVAL"), "N\t12.50");
  EXPECT_EQ(run("ESCAPAR"), "N\t        27");  // ADDITIVE keeps the host's variables
  // Without ADDITIVE the restore replaces every variable, which is why ESCAPAR is then missing.
  // The name may also be an expression given in parentheses, with extension and in capitals.
  EXPECT_EQ(run("RESTORE FROM ('DIARIA.MEM')"), "");
  EXPECT_EQ(run("ESCAPAR"), "E\tBASE/1003  Variable does not exist: ESCAPAR");
  EXPECT_EQ(run("NNEG"), "N\t        -7");
  // A missing memory file is reported with the .mem extension added.
  EXPECT_EQ(run("RESTORE FROM nada"), "E\tBASE/2005  Open error: nada.mem (DOS Error 2: file not found)");
  EXPECT_EQ(run("RESTORE diaria"), "E\tBASE/1449  Syntax error: RESTORE");
  EXPECT_EQ(run("RESTORE FROM diaria SIDEWAYS"), "E\tBASE/1449  Syntax error: RESTORE");
}

TEST_F(Prompt, MemoreadGivesTheFileWithoutItsEndOfFileByte) {
  // PUTLOGTXT begins the line with CR LF, which MEMOREAD returns escaped.
  EXPECT_EQ(run("PUTLOGTXT('a.txt', 'uno')"), "N\t         0");
  EXPECT_EQ(run("MEMOREAD('A.TXT')"), "C\t\\x0D\\x0Auno");
  // A file that ends in byte 0x1A; MEMOREAD drops that last byte.
  std::ofstream("dos.txt", std::ios::binary) << "dos\x1A";
  EXPECT_EQ(run("MEMOREAD('dos.txt')"), "C\tdos");
  // Neither a missing file nor a non-text argument raises an error; both give an empty string.
  EXPECT_EQ(run("MEMOREAD('nada.txt')"), "C\t");
  EXPECT_EQ(run("MEMOREAD(1)"), "C\t");
}

// The program itself reading a script from a pipe: the box's screen is printed while it
// waits, before the line's own result.
TEST(ScriptedRun, SnapPrintsABoxWhileItWaits) {
  // The child program inherits this directory as its current path, so it finds script.txt there
  // and writes out.txt there.
  test::WorkDir dir("xbeval_snap");
  // The snap fires while CARTEL_1G waits, before 'S' answers it.
  std::ofstream("script.txt") << "PRESS SNAP, 'S'\nCARTEL_1G('Seguro?')\n1+1\n";
  // In the C locale the screen's CP850 bytes are escaped.
  ASSERT_EQ(std::system((std::string("env LC_ALL=C ") + XBEVAL_BIN + " < script.txt > out.txt").c_str()), 0);
  std::ifstream in("out.txt");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // 25 screen rows from the snap, then the results of the last two lines.
  ASSERT_EQ(lines.size(), 27u);
  // Rows 11 to 13 hold the box: its top edge, the question, and its bottom edge.
  EXPECT_EQ(lines[11].substr(0, 4), "\\xDA");
  EXPECT_NE(lines[12].find("Seguro?"), std::string::npos);
  EXPECT_EQ(lines[13].substr(0, 4), "\\xC0");
  EXPECT_EQ(lines[25], "L\t.T.");
  EXPECT_EQ(lines[26], "N\t         2");
}

// A script follows the locale: under UTF-8 its letters reach the runtime in code page 850,
// as the same line typed at the prompt; in the C locale the bytes pass as they are. A
// statement that failed makes the run end with status 1.
TEST(ScriptedRun, ScriptTextFollowsTheLocaleAndAFailureSetsTheStatus) {
  test::WorkDir dir("xbeval_locale");
  std::ofstream("script.txt") << "ASC(\"\xC3\x91\")\n";  // N-tilde written in UTF-8
  struct Case { const char* locale; const char* shown; };
  // The same script is run under each locale; only the printed code differs.
  for (const Case& c : {Case{"C.UTF-8", "N\t       165"}, Case{"C", "N\t       195"}}) {
    SCOPED_TRACE(c.locale);
    const std::string cmd = std::string("env LC_ALL=") + c.locale + " " + XBEVAL_BIN + " < script.txt > out.txt";
    // Exit status 0 when no statement failed.
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
    std::ifstream in("out.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, c.shown);
  }
  // Only the middle line fails, and the run's status is 1.
  std::ofstream("bad.txt") << "1+1\nUSE nada\n2+2\n";
  EXPECT_EQ(WEXITSTATUS(std::system((std::string(XBEVAL_BIN) + " < bad.txt > out.txt").c_str())), 1);
}

// Text stored and printed from a UTF-8 script: under a UTF-8 locale "PEÑA" reaches the table
// in code page 850 and comes back as "PEÑA", and a box's frame prints as the terminal shows
// it; in the C locale the bytes are stored as they came and printed escaped.
TEST(ScriptedRun, TextRoundTripsThroughCodePage850UnderAUtf8Locale) {
  test::WorkDir dir("xbeval_utf8");
  // This test process creates the table that the child program then opens, so it needs a clean
  // runtime first.
  xb::resetRuntime();
  std::ofstream("script.txt") << "USE nombres\nAPPEND BLANK\nREPLACE NOMBRE WITH \"PE\xC3\x91" "A\"\nNOMBRE\n"
                                 "PRESS SNAP, 'S'\nCARTEL_1G('\xC2\xBFPE\xC3\x91" "A?')\n";
  struct Case { const char* locale; const char* shown; const char* stored; const char* corner; };
  const Case cases[] = {
      {"C.UTF-8", "C\tPE\xC3\x91" "A", "PE\xA5" "A ", "\xE2\x94\x8C"},  // U+250C
      {"C", "C\tPE\\xC3\\x91A", "PE\xC3\x91" "A", "\\xDA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // Recreated for each locale, so each run appends to an empty table.
    std::filesystem::remove("nombres.dbf");
    xb::dbCreate("nombres", {{"NOMBRE", 'C', 6}});
    const std::string cmd = std::string("env LC_ALL=") + c.locale + " " + XBEVAL_BIN + " < script.txt > out.txt";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
    std::ifstream in("out.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) lines.push_back(l);
    ASSERT_GE(lines.size(), 4u);
    // NOMBRE is six wide, so its printed value is right-trimmed before comparing.
    EXPECT_EQ(xb::rtrim(lines[0]), c.shown);
    EXPECT_EQ(lines[1].substr(0, std::string(c.corner).size()), c.corner);
    // Only the UTF-8 run is checked for the question as typed; the C run prints it escaped.
    if (std::string(c.locale) == "C.UTF-8") {
      EXPECT_NE(lines[2].find("\xC2\xBFPE\xC3\x91" "A?"), std::string::npos) << lines[2];
    }
    std::ifstream dbf("nombres.dbf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(dbf)), std::istreambuf_iterator<char>());
    // Prefixed by a blank because a dbf record starts with its deletion flag, which is a blank for
    // a live record.
    EXPECT_NE(bytes.find(std::string(" ") + c.stored), std::string::npos);
  }
}

// A screen row in UTF-8: the box routines' cells through code page 437 (a double frame's
// top, not the letters 0xD5 0xCD 0xB8 are in 850), text through 850, control bytes escaped.
TEST(ScreenDump, RowsInUtf8ShowBoxCellsThroughCodePage437) {
  // A screen one row high and eight cells wide.
  xb::term::Screen s(1, 8);
  // Written with the box flag set, so the UTF-8 dump maps these cells through code page 437.
  s.write(0, 0, "\xD5\xCD\xB8", 0x07, /*box=*/true);
  // Plain text: 0x01 is a control byte, and the backslash is escaped as \x5C so that a dump reads
  // the same way both ways.
  s.write(0, 3, "\xA5\xD5\x01\\", 0x07);
  EXPECT_EQ(screenDump(s, false, Shown::Utf8), "\u2552\u2550\u2555\u00D1\u0131\\x01\\x5C");
  // With no Shown argument, every non-ASCII or control byte is escaped and the box flag makes no
  // difference.
  EXPECT_EQ(screenDump(s, false), "\\xD5\\xCD\\xB8\\xA5\\xD5\\x01\\x5C");
}

}  // namespace
}  // namespace xbeval
