#include "FixedMappings.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace {

void* MapAt(void* want) {
#if defined(_WIN32)
  return VirtualAlloc(want, FixedMappings::kSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
  void* got = mmap(want, FixedMappings::kSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  return got == MAP_FAILED ? nullptr : got;
#endif
}

void Unmap(void* page) {
#if defined(_WIN32)
  VirtualFree(page, 0, MEM_RELEASE);
#else
  munmap(page, FixedMappings::kSize);
#endif
}

}  // namespace

bool FixedMappings::Map(std::uintptr_t base, int count) {
  const std::size_t before = pages_.size();
  for (int i = 0; i < count; ++i) {
    // The address is the point: a chosen one, not one derived from an object.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    void* want = reinterpret_cast<void*>(base + (static_cast<std::uintptr_t>(i) << 32));
    void* got = MapAt(want);
    if (got) pages_.push_back(got);
    if (got != want) {  // taken: give back what this call mapped
      while (pages_.size() > before) {
        Unmap(pages_.back());
        pages_.pop_back();
      }
      return false;
    }
  }
  return true;
}

bool FixedMappings::MapApart(int count) {
  for (std::uintptr_t base : {0x3f0000000000ull, 0x5a0000000000ull, 0x6b0000000000ull})
    if (Map(base, count)) return true;
  return false;
}

FixedMappings::~FixedMappings() {
  for (void* page : pages_) Unmap(page);
}
