// Strings (clamping, searching, numbers), the environment and exit handlers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "VEKHostTesting.h"
#include "VEKStrings.h"
#include "VEKSystem.h"

namespace {

// Start and count are unsigned, so the rows look at values past the end and at sums that wrap
// around, where a careless end position would land back inside the text.
TEST(Strings, StringSubStringClampsStartAndCount) {
  struct Row {
    unsigned int start, count;
    const char* expected;
  };
  // In {UINT_MAX - 1, 5} the sum start + count wraps to 3, the length of "abc", yet the result
  // must be empty. In {1, UINT_MAX} it wraps to 0, yet "bc" must come back.
  const Row rows[] = {
      {0, 2, "ab"}, {1, 2, "bc"}, {1, UINT_MAX, "bc"},      {2, 1, "c"},           {3, 1, ""},
      {10, 1, ""},  {0, 0, ""},   {UINT_MAX, UINT_MAX, ""}, {UINT_MAX - 1, 5, ""}, {0, UINT_MAX, "abc"}};
  const VEKString text("abc");
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.start) + "," + std::to_string(row.count));
    EXPECT_EQ(text.SubString(row.start, row.count).Str(), row.expected);
  }
  EXPECT_EQ(VEKString().SubString(0, 1).Str(), "");
}

TEST(Strings, FindPositionGivesMinusOneWhenNothingIsFound) {
  struct Row {
    const char* text;
    const char* what;
    int start;
    int expected;
  };
  // Positions count from 0 and the start itself is searched: in "a_b_c" a search from 1 finds 1
  // and one from 2 finds 3. A start at the end, past it or below 0 gives -1 and is not moved into
  // range.
  const Row rows[] = {{"a_b_c", "_", 0, 1}, {"a_b_c", "_", 1, 1},     {"a_b_c", "_", 2, 3}, {"a_b_c", "_", 4, -1},
                      {"abc", "_", 0, -1},  {"", "_", 0, -1},         {"a_", "_", 2, -1},   {"a_", "_", 3, -1},
                      {"a_", "_", -1, -1},  {"a_", "_", INT_MAX, -1}, {"xx_yy", "_y", 0, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " @" + std::to_string(row.start));
    EXPECT_EQ(VEKString(row.text).FindPosition(row.what, row.start), row.expected);
  }
}

TEST(Strings, StringEqualityAndNullText) {
  // The comparison is checked as zero or nonzero, where nonzero means equal. Case counts.
  EXPECT_NE(VEKString("West") == "West", 0);
  EXPECT_EQ(VEKString("West") == "west", 0);
  EXPECT_NE(VEKString(static_cast<const char*>(nullptr)) == "", 0);
  // Text made from a null pointer converts back to an empty string, not to null, which
  // EXPECT_STREQ tells apart.
  EXPECT_STREQ(static_cast<const char*>(VEKString(static_cast<const char*>(nullptr))), "");
}

TEST(Strings, UnicodeSubStringClampsAndRefusesNegatives) {
  struct Row {
    int start, count;
    const char* expected;
  };
  // "I_Color" has 7 characters, so 6 is the last valid start and 7 already gives nothing. A
  // negative count gives empty text and does not mean "the rest".
  const Row rows[] = {{0, 3, "I_C"}, {2, 100, "Color"}, {6, 1, "r"},
                      {7, 1, ""},    {100, 1, ""},      {-1, 3, ""},
                      {0, -1, ""},   {0, 0, ""},        {0, INT_MAX, "I_Color"}};
  const VEKUnicodeString text("I_Color");
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.start) + "," + std::to_string(row.count));
    EXPECT_EQ(text.SubString(row.start, row.count).Str(), row.expected);
  }
}

TEST(Strings, UnicodeNumbersAppendAndCompare) {
  VEKUnicodeString number;
  // One object is reused for all values, so each BuildFromNum must replace the text before it.
  // INT_MIN is in the list because its magnitude does not fit in an int, so simply negating it
  // would overflow.
  for (int value : {0, 7, 10, 99, 100, 1000, 1255, -42, -1001, INT_MAX, INT_MIN}) {
    number.BuildFromNum(value, "%d");
    EXPECT_EQ(number.Str(), std::to_string(value));
  }
  // A format is never handed to a printf-style formatter.
  number.BuildFromNum(12, "%s%s%n");
  EXPECT_EQ(number.Str(), "12");

  VEKUnicodeString name("I_Color_");
  // The calls chain and all act on name: "I_Color_" gains "255", then "000", and the null pointer
  // adds nothing.
  name.Append(VEKUnicodeString("255")).Append("000").Append(static_cast<const char*>(nullptr));
  EXPECT_EQ(name.Str(), "I_Color_255000");
  // Compare answers nonzero for equal texts, the reverse of strcmp, so the longer text against
  // "I_Color_255" gives 0.
  EXPECT_NE(name.Compare(VEKUnicodeString("I_Color_255000")), 0);
  EXPECT_EQ(name.Compare(VEKUnicodeString("I_Color_255")), 0);
  EXPECT_EQ(name != "I_Color_255000", 0);
  EXPECT_NE(name != "other", 0);
  EXPECT_EQ(VEKUnicodeString() != static_cast<const char*>(nullptr), 0);
}

TEST(System, EnvironmentGivesTheValueOrNull) {
#if defined(_WIN32)  // the C run-time's own calls: "NAME=" unsets NAME
  _putenv_s("VEK_HOST_TEST_VARIABLE", "on");
#else
  ::setenv("VEK_HOST_TEST_VARIABLE", "on", 1);
#endif
  ASSERT_NE(VEKGetEnv("VEK_HOST_TEST_VARIABLE"), nullptr);
  EXPECT_STREQ(VEKGetEnv("VEK_HOST_TEST_VARIABLE"), "on");
#if defined(_WIN32)
  _putenv_s("VEK_HOST_TEST_VARIABLE", "");
#else
  ::unsetenv("VEK_HOST_TEST_VARIABLE");
#endif
  EXPECT_EQ(VEKGetEnv("VEK_HOST_TEST_VARIABLE"), nullptr);
  EXPECT_EQ(VEKGetEnv(nullptr), nullptr);
}

// Exit handlers are plain functions that receive one int, so they have to leave their trace in a
// global.
std::vector<int> g_ran;
int Record(int argument) {
  g_ran.push_back(argument);
  return 0;
}
int RecordAndRegisterAnother(int argument) {
  g_ran.push_back(argument);
  // Registers a handler from inside the running pass, with an argument that shows its origin: 2
  // leads to 20.
  VEKCallOnExit(Record, argument * 10);
  return 0;
}

TEST(System, ExitHandlersRunLastFirstAndOnce) {
  VEKHostTesting::RunExitHandlers();  // start from none
  g_ran.clear();
  // A null handler is refused with -1 and not stored, which is why the count below is 3 after four
  // calls.
  EXPECT_EQ(VEKCallOnExit(nullptr, 0), -1);
  EXPECT_EQ(VEKCallOnExit(Record, 1), 0);
  EXPECT_EQ(VEKCallOnExit(RecordAndRegisterAnother, 2), 0);
  EXPECT_EQ(VEKCallOnExit(Record, 3), 0);
  EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 3);
  // One registered while running runs in the same pass, before the older ones.
  EXPECT_EQ(VEKHostTesting::RunExitHandlers(), 4);
  // 3 was registered last and runs first. Then 2 runs and registers 20, which is now the newest
  // and runs before 1.
  EXPECT_EQ(g_ran, (std::vector<int>{3, 2, 20, 1}));
  EXPECT_EQ(VEKHostTesting::RunExitHandlers(), 0);
  EXPECT_EQ(g_ran.size(), 4u);
}

TEST(System, ARefusedExitHandlerIsNotRegistered) {
  VEKHostTesting::RunExitHandlers();
  g_ran.clear();
  VEKHostTesting::RefuseExitHandler(2);
  EXPECT_EQ(VEKCallOnExit(Record, 1), 0);
  EXPECT_EQ(VEKCallOnExit(Record, 2), -1);
  EXPECT_EQ(VEKCallOnExit(Record, 3), 0);
  VEKHostTesting::RefuseExitHandler(1);
  VEKHostTesting::RefuseExitHandler(0);
  EXPECT_EQ(VEKCallOnExit(Record, 4), 0);
  EXPECT_EQ(VEKHostTesting::RunExitHandlers(), 3);
  EXPECT_EQ(g_ran, (std::vector<int>{4, 3, 1}));
}

}  // namespace
