// A read of the cache allocates nothing anywhere in the process. This program
// replaces the global operator new and delete to count every allocation of
// the module, the host stand-in and the runtime; the host's component
// allocations (over malloc) are added from the host's own count.
#include <cstdlib>
#include <new>

#include "LockCacheFixture.h"

namespace {
long g_allocations = 0;  // one thread: no synchronisation needed

void* Take(std::size_t size, std::size_t alignment) noexcept {
  if (size == 0) size = 1;
  void* block = alignment > alignof(std::max_align_t)
                    ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                    : std::malloc(size);
  if (block) ++g_allocations;
  return block;
}
void* TakeOrThrow(std::size_t size, std::size_t alignment) {
  void* block = Take(size, alignment);
  if (!block) throw std::bad_alloc();
  return block;
}
}  // namespace

void* operator new(std::size_t size) { return TakeOrThrow(size, 0); }
void* operator new[](std::size_t size) { return TakeOrThrow(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Take(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Take(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return TakeOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return TakeOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Take(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Take(size, static_cast<std::size_t>(a));
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

long Allocations() { return g_allocations + VEKHostTesting::ComponentAllocations(); }

// One getCacheValue, with the allocations made during the call alone. The
// outputs are made beforehand, with room for every answer given here.
struct CountedRead {
  Reading reading;
  long allocations;
};
CountedRead ReadCounted(VEKBaseUnknown* object) {
  VEKUnicodeString user("before");
  VEKUnicodeString status("before");
  const long before = Allocations();
  const long result = VEKPLMLockCacheServices::getCacheValue(object, user, status);
  const long made = Allocations() - before;
  return {{result, user.Str(), status.Str()}, made};
}

TEST_F(LockCacheTest, ReadsAfterWritesAllocateNothing) {
  SwitchOn();
  VEKPLMComponent* locked = Component("A");
  VEKPLMComponent* unlocked = Component("B");
  VEKPLMComponent* noId = Component(nullptr);
  VEKPLMComponent* unknown = Component("C");
  ASSERT_EQ(Write({locked, unlocked, noId}, {"U", "U", "U"}, {"true", "false", "true"}), 0);
  struct Case {
    VEKBaseUnknown* object;
    Reading expected;
  } cases[] = {
      {locked, LockedBy("U")}, {unlocked, kNotLocked}, {noId, LockedBy("U")}, {unknown, kNotHeld}, {nullptr, kNotHeld}};
  for (int round = 0; round < 3; ++round)
    for (const Case& c : cases) {
      CountedRead read = ReadCounted(c.object);
      EXPECT_EQ(read.reading, c.expected);
      EXPECT_EQ(read.allocations, 0) << "round " << round << ", expected " << c.expected.status;
    }
}

// The counter sees what it must: a host string that grows, a component.
TEST(ProcessAllocationCounter, SeesHeapStringsAndComponents) {
  long before = Allocations();
  VEKUnicodeString grown("a text too long to be held inside the string object itself");
  EXPECT_GE(Allocations() - before, 1);
  before = Allocations();
  VEKBaseUnknown_var object = VEKBaseUnknown_var::Adopt(new VEKObject("Thing", nullptr));
  EXPECT_GE(Allocations() - before, 1);
}

}  // namespace
