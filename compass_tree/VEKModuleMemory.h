// The module's own heap. Allocation never throws: it calls the installed
// new-handler and retries while memory is short, and yields null once the
// handler gives up. (The global operator new is never replaced: in a module
// that would replace the allocator of the whole host process.)
//
// Tests make chosen allocations fail through FailAllocation.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace VEKModuleMemory {

// Allocations made so far, and the number of the one that is to fail (0: none).
inline long g_lAllocations = 0;
inline long g_lFailAt = 0;

// Makes the n-th next allocation of the module fail (1 = the next); 0 disarms.
inline void FailAllocation(long n) { g_lFailAt = n > 0 ? g_lAllocations + n : 0; }

inline void* Allocate(std::size_t size) noexcept {
  ++g_lAllocations;
  if (g_lFailAt != 0 && g_lAllocations == g_lFailAt) {
    g_lFailAt = 0;
    return nullptr;
  }
  return ::operator new(size, std::nothrow);
}

inline void Free(void* block) noexcept { ::operator delete(block); }

// A T made on the module's heap, or null when no memory can be had.
template <class T, class... Args>
T* New(Args&&... args) noexcept(noexcept(T(std::forward<Args>(args)...))) {
  void* block = Allocate(sizeof(T));
  if (!block) return nullptr;
  return ::new (block) T(std::forward<Args>(args)...);
}

// Destroys and frees what New made; null does nothing.
template <class T>
void Delete(T* object) noexcept {
  if (!object) return;
  object->~T();
  Free(object);
}

}  // namespace VEKModuleMemory

// Gives a module class the module's non-throwing heap: `new T(...)` yields
// null (and runs no constructor) when memory cannot be had.
#define VEK_MODULE_HEAP                                                                            \
  static void* operator new(std::size_t size) noexcept { return VEKModuleMemory::Allocate(size); } \
  static void operator delete(void* block) noexcept { VEKModuleMemory::Free(block); }
