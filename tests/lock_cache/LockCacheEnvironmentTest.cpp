// The cache switched off by PSD_NO_RESERVE_CACHE. The variable is read once
// per process, so this runs in a process of its own with the variable set.
#include <cstdlib>

#include "LockCacheFixture.h"
#include "VEKSystem.h"

namespace {

using LockCacheSwitchedOff = LockCacheTest;

TEST_F(LockCacheSwitchedOff, EveryReadAndWriteFailsForTheWholeProcess) {
  if (!VEKGetEnv("PSD_NO_RESERVE_CACHE")) GTEST_SKIP() << "runs with PSD_NO_RESERVE_CACHE set";
  VEKPLMComponent* a = Component("A");
  const long hostBefore = VEKHostTesting::ComponentAllocations();
  EXPECT_EQ(Read(a), kNotHeld);
  EXPECT_EQ(Read(nullptr), kNotHeld);
  EXPECT_EQ(Lock(a, "U"), E_FAIL);
  EXPECT_EQ(Write({}, {}, {}), E_FAIL);
  EXPECT_EQ(VEKPLMLockCacheServices::isLockCacheActive(), 0);
  EXPECT_EQ(g_pLockCacheServices, nullptr);
  EXPECT_EQ(g_pLockCacheTable, nullptr);
  EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 0);
  EXPECT_EQ(VEKHostTesting::ComponentAllocations(), hostBefore);

#if defined(_WIN32)
  _putenv_s("PSD_NO_RESERVE_CACHE", "");  // unsets it; too late: the first read decided
#else
  unsetenv("PSD_NO_RESERVE_CACHE");  // too late: the first read decided
#endif
  EXPECT_EQ(Read(a), kNotHeld);
  EXPECT_EQ(VEKPLMLockCacheServices::isLockCacheActive(), 0);
}

}  // namespace
