// The module's heap counts its allocations in 64 bits on every platform.
#include <gtest/gtest.h>

#include <cstdint>

#include "VEKModuleMemory.h"

namespace {

// Past 2^31 allocations the count goes on, and an armed failure still
// strikes the allocation it names.
TEST(ModuleHeap, CountsAllocationsPastTwoToThe31) {
  const std::int64_t saved = VEKModuleMemory::g_lAllocations;
  VEKModuleMemory::g_lAllocations = (std::int64_t{1} << 31) - 1;
  VEKModuleMemory::FailAllocation(2);
  void* made = VEKModuleMemory::Allocate(16);
  void* failed = VEKModuleMemory::Allocate(16);
  EXPECT_EQ(VEKModuleMemory::g_lAllocations, (std::int64_t{1} << 31) + 1);
  EXPECT_NE(made, nullptr);
  EXPECT_EQ(failed, nullptr);
  EXPECT_EQ(VEKModuleMemory::g_lFailAt, 0);
  VEKModuleMemory::Free(made);
  VEKModuleMemory::Free(failed);
  VEKModuleMemory::g_lAllocations = saved;
}

}  // namespace
