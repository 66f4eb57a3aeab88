// Text on code page 850 bytes: literals of the C++ sources converted once, letters the
// engine upper-cases (ASCII only) and the error report.
#include <gtest/gtest.h>

#include "xbase/core/error.h"
#include "xbase/core/text.h"

namespace {

TEST(Text, Utf8LiteralsBecomeCodePage850) {
  EXPECT_EQ(xb::cp850("ñÑáéíóú"), "\xA4\xA5\xA0\x82\xA1\xA2\xA3");
  EXPECT_EQ(xb::cp850("« Clave »"), "\xAE Clave \xAF");
  EXPECT_EQ(xb::cp850("plain"), "plain");
  EXPECT_EQ(xb::cp850("a€b"), "a?b");  // not in the code page
  EXPECT_EQ(xb::utf8FromCp850("\xA4\xDA\xC4"), "ñ┌─");
}

TEST(Text, UpperAndLowerTouchAsciiLettersOnly) {
  EXPECT_EQ(xb::upper("a\xA4z~"), "A\xA4Z~");
  EXPECT_EQ(xb::lower("A\xA5Z@"), "a\xA5z@");
}

TEST(Text, TrimRules) {
  EXPECT_EQ(xb::alltrim("\t a b \t"), "a b \t");  // a trailing tab stays
  EXPECT_EQ(xb::rtrim("a \n "), "a \n");
  EXPECT_EQ(xb::ltrim("\t x"), "x");
}

TEST(Text, SubstrCountsFromOneAndFromTheRight) {
  struct Row {
    long long start, count;  // count -1: to the end
    const char* want;
  };
  const Row rows[] = {{1, 3, "abc"}, {0, 2, "ab"},  {4, -1, "defg"}, {-2, -1, "fg"},
                      {-9, 2, "ab"}, {8, 1, ""},    {7, 5, "g"},      {3, 0, ""}};
  for (const Row& r : rows) {
    const std::string_view got =
        r.count < 0 ? xb::substrView("abcdefg", r.start) : xb::substrView("abcdefg", r.start, r.count);
    EXPECT_EQ(got, r.want) << r.start << "," << r.count;
  }
  EXPECT_TRUE(xb::occursIn("N2", "N2_N3"));
  EXPECT_FALSE(xb::occursIn("", "N2_N3"));  // an empty text occurs nowhere
  EXPECT_FALSE(xb::occursIn("N2_N3", "N2"));
  EXPECT_TRUE(xb::emptyText(" \t\r\n"));
  EXPECT_FALSE(xb::emptyText(" x"));
}

TEST(ErrorReport, LineAndCallStack) {
  xb::Error e("DBFCDX", xb::eg::DataWidth, 1021, "Data width error", "N");
  EXPECT_EQ(e.reportLine(), "Error DBFCDX/1021  Data width error: N");
  EXPECT_STREQ(e.what(), "Error DBFCDX/1021  Data width error: N");
  xb::Error lock("DBFCDX", xb::eg::Unlocked, 1022, "Lock required");
  EXPECT_EQ(xb::formatErrorReport(lock, {{"LEVEL1", 38}, {"MAIN", 6}}, "\r\n"),
            "\r\nError DBFCDX/1022  Lock required\r\nCalled from LEVEL1(38)  \r\nCalled from MAIN(6)  ");
}

}  // namespace
