/*
 * Counts heap use by replacing the global allocation functions: every form of operator new ends in
 * Take and every form of operator delete in Give, which share two running totals. The count of
 * allocations only grows, while the live bytes rise with a block and fall again when it is freed.
 * Both sides measure a block with malloc_usable_size, so a block takes off what it added,
 * whichever form of delete receives it. A reader samples the totals twice, through a Window, and
 * works with the difference.
 */
#include "AllocationCounter.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

#include "VEKHostTesting.h"

namespace {
// The benchmarks run on one thread; the counters need no synchronisation.
long g_allocations = 0;
long long g_liveBytes = 0;

void* Take(std::size_t size, std::size_t alignment) noexcept {
  // malloc may answer a size of zero with null, which TakeOrThrow would turn into bad_alloc
  // although memory is not short.
  if (size == 0) size = 1;
  // The size is rounded up to a multiple of the alignment for aligned_alloc: 100 bytes at
  // alignment 64 become 128. The plain forms pass alignment 0 and so go to malloc.
  void* block = alignment > alignof(std::max_align_t)
                    ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                    : std::malloc(size);
  if (block) {
    ++g_allocations;
    g_liveBytes += static_cast<long long>(malloc_usable_size(block));
  }
  return block;
}

void Give(void* block) noexcept {
  if (!block) return;
  // The size must be read before the free, while the block is still valid.
  g_liveBytes -= static_cast<long long>(malloc_usable_size(block));
  std::free(block);
}

void* TakeOrThrow(std::size_t size, std::size_t alignment) {
  void* block = Take(size, alignment);
  if (!block) throw std::bad_alloc();
  return block;
}
}  // namespace

long AllocationCounter::Allocations() { return g_allocations + VEKHostTesting::ComponentAllocations(); }
long long AllocationCounter::LiveBytes() { return g_liveBytes; }

void AllocationCounter::Report(benchmark::State& state, const Window& window) {
  // kAvgIterations makes the library divide by the iterations run: 300 allocations over 100
  // iterations are shown as 3.
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(window.Allocations()), benchmark::Counter::kAvgIterations);
}

// The replaced allocation functions, every form.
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
void operator delete(void* block) noexcept { Give(block); }
void operator delete[](void* block) noexcept { Give(block); }
void operator delete(void* block, std::size_t) noexcept { Give(block); }
void operator delete[](void* block, std::size_t) noexcept { Give(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Give(block); }
void operator delete(void* block, std::align_val_t) noexcept { Give(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Give(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Give(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Give(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Give(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Give(block); }
