// The words of a Windows command line: an argument quoted for CreateProcessW
// is split out again whole by the system's own rules, and UTF-8 text is made
// wide character for character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowsCommandLine.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace vek_sandbox {
namespace {

TEST(WindowsCommandLineTest, AQuotedArgumentIsSplitOutWhole) {
  const std::wstring args[] = {
      L"plain",
      L"",
      L"two words",
      L"C:\\a folder\\file.dll",
      L"say \"hi\"",
      L"\"",
      L"one\\\"before",    // a backslash before a quote
      L"two\\\\\"before",  // two
      L"ends in one\\",    // before the closing quote
      L"ends in two\\\\",  // two
      L"\\\\server\\share",
      L"tab\there",
  };
  for (const std::wstring& arg : args) {
    const std::wstring line = L"program " + Quoted(arg) + L" next";
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(split, nullptr);
    const std::vector<std::wstring> words(split, split + count);
    LocalFree(split);
    EXPECT_EQ(words, (std::vector<std::wstring>{L"program", arg, L"next"})) << line;
  }
}

TEST(WindowsCommandLineTest, Utf8TextIsMadeWide) {
  EXPECT_EQ(Wide(""), L"");
  EXPECT_EQ(Wide("C:\\plain.dll"), L"C:\\plain.dll");
  EXPECT_EQ(Wide("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa7\xad"), L"caf\u00e9 \u20ac \U0001F9ED");
}

}  // namespace
}  // namespace vek_sandbox
