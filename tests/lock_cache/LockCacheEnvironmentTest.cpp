// The cache switched off by PSD_NO_RESERVE_CACHE. The variable is read once
// per process, so this is a program of its own, run with the variable set
// (to a value, and to the empty text: only whether it is set counts).
#include <cstdlib>

#include "LockCacheFixture.h"

namespace {

using LockCacheSwitchedOff = LockCacheTest;

TEST_F(LockCacheSwitchedOff, EveryReadAndWriteFailsForTheWholeProcess) {
  ASSERT_NE(std::getenv("PSD_NO_RESERVE_CACHE"), nullptr) << "this program runs with PSD_NO_RESERVE_CACHE set";
  ASSERT_EQ(VEKHostTesting::EnvironmentLookups("PSD_NO_RESERVE_CACHE"), 0);
  VEKPLMComponent* a = Component("A");
  const long hostBefore = VEKHostTesting::ComponentAllocations();
  const std::int64_t moduleBefore = VEKModuleMemory::g_i64Allocations;
  EXPECT_EQ(Read(a), kNotHeld);
  EXPECT_EQ(Read(nullptr), kNotHeld);
  EXPECT_EQ(Lock(a, "U"), E_FAIL);
  EXPECT_EQ(Write({}, {}, {}), E_FAIL);
  EXPECT_EQ(VEKPLMLockCacheServices::isLockCacheActive(), 0);
  EXPECT_EQ(g_pLockCacheServices, nullptr);
  EXPECT_EQ(g_pLockCacheTable, nullptr);
  EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 0);
  EXPECT_EQ(VEKHostTesting::ComponentAllocations(), hostBefore);
  EXPECT_EQ(VEKModuleMemory::g_i64Allocations, moduleBefore);

#if defined(_WIN32)
  _putenv_s("PSD_NO_RESERVE_CACHE", "");  // unsets it; too late: the first read decided
#else
  unsetenv("PSD_NO_RESERVE_CACHE");  // too late: the first read decided
#endif
  EXPECT_EQ(Read(a), kNotHeld);
  EXPECT_EQ(Lock(a, "U"), E_FAIL);
  EXPECT_EQ(VEKPLMLockCacheServices::isLockCacheActive(), 0);
  EXPECT_EQ(VEKHostTesting::EnvironmentLookups("PSD_NO_RESERVE_CACHE"), 1);
}

}  // namespace
