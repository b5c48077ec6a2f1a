#include "FixedMappings.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#endif

// Under LeakSanitizer a mapped page is no heap block, so what objects placed
// in it point to would look leaked: each page is a root region while mapped.
#if defined(__SANITIZE_ADDRESS__)
#define VEK_LSAN_ROOTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define VEK_LSAN_ROOTS 1
#endif
#endif
#if defined(VEK_LSAN_ROOTS)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

void* MapAt(void* want) {
#if defined(_WIN32)
  return VirtualAlloc(want, FixedMappings::kSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
  void* got = mmap(want, FixedMappings::kSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (got == MAP_FAILED) return nullptr;
#if defined(VEK_LSAN_ROOTS)
  __lsan_register_root_region(got, FixedMappings::kSize);
#endif
  return got;
#endif
}

void Unmap(void* page) {
#if defined(_WIN32)
  VirtualFree(page, 0, MEM_RELEASE);
#else
#if defined(VEK_LSAN_ROOTS)
  __lsan_unregister_root_region(page, FixedMappings::kSize);
#endif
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
