// The module's heap counts its allocations in 64 bits on every platform.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "VEKModuleMemory.h"

namespace {

// The counters are std::int64_t by declaration, not a type that happens to
// have 64 bits here: a long has them on Linux, but only 32 on Windows, where
// this fails to compile with a long counter.
static_assert(std::is_same_v<decltype(VEKModuleMemory::g_i64Allocations), std::int64_t>);
static_assert(std::is_same_v<decltype(VEKModuleMemory::g_i64FailAt), std::int64_t>);
static_assert(std::is_same_v<decltype(VEKModuleMemory::g_i64LiveBlocks), std::int64_t>);

// Past 2^31 allocations the count goes on, and an armed failure still
// strikes the allocation it names.
TEST(ModuleHeap, CountsAllocationsPastTwoToThe31) {
  const std::int64_t saved = VEKModuleMemory::g_i64Allocations;
  VEKModuleMemory::g_i64Allocations = (std::int64_t{1} << 31) - 1;
  VEKModuleMemory::FailAllocation(2);
  void* made = VEKModuleMemory::Allocate(16);
  void* failed = VEKModuleMemory::Allocate(16);
  EXPECT_EQ(VEKModuleMemory::g_i64Allocations, (std::int64_t{1} << 31) + 1);
  EXPECT_NE(made, nullptr);
  EXPECT_EQ(failed, nullptr);
  EXPECT_EQ(VEKModuleMemory::g_i64FailAt, 0);
  VEKModuleMemory::Free(made);
  VEKModuleMemory::Free(failed);
  VEKModuleMemory::g_i64Allocations = saved;
}

}  // namespace
