// The module's own heap. Allocation never throws: it calls the installed
// new-handler and retries while memory is short, and yields null once the
// handler gives up. (The global operator new is never replaced: in a module
// that would replace the allocator of the whole host process.)
//
// Built for the tests (VEK_MODULE_TESTING, the subsystems' internal
// libraries), the heap also counts its allocations and live blocks and makes
// a chosen allocation fail (FailAllocation). The shipped module carries none
// of that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace VEKModuleMemory {

#if defined(VEK_MODULE_TESTING)
// Allocations made so far, the number of the one that is to fail (0: none),
// and the blocks allocated and not yet freed. 64-bit on every platform (a
// long has 32 bits on Windows): a long-running host makes more than 2^31
// allocations.
inline std::int64_t g_i64Allocations = 0;
inline std::int64_t g_i64FailAt = 0;
inline std::int64_t g_i64LiveBlocks = 0;

// Makes the n-th next allocation of the module fail (1 = the next); 0 disarms.
inline void FailAllocation(std::int64_t n) { g_i64FailAt = n > 0 ? g_i64Allocations + n : 0; }

#endif

inline void* Allocate(std::size_t size) noexcept {
#if defined(VEK_MODULE_TESTING)
  ++g_i64Allocations;
  if (g_i64FailAt != 0 && g_i64Allocations == g_i64FailAt) {
    g_i64FailAt = 0;
    return nullptr;
  }
#endif
  void* block = ::operator new(size, std::nothrow);
#if defined(VEK_MODULE_TESTING)
  if (block) ++g_i64LiveBlocks;
#endif
  return block;
}

inline void Free(void* block) noexcept {
  if (!block) return;
#if defined(VEK_MODULE_TESTING)
  --g_i64LiveBlocks;
#endif
  ::operator delete(block);
}

// Frees a block unless released: held while a constructor that may raise runs.
struct BlockOwner {
  void* block;
  ~BlockOwner() { Free(block); }
};

// A T made on the module's heap, or null when no memory can be had. A raise
// out of T's constructor passes, with the block freed.
template <class T, class... Args>
T* New(Args&&... args) noexcept(noexcept(T(std::forward<Args>(args)...))) {
  BlockOwner owner{Allocate(sizeof(T))};
  if (!owner.block) return nullptr;
  T* made = ::new (owner.block) T(std::forward<Args>(args)...);
  owner.block = nullptr;
  return made;
}

// Destroys and frees what New made; null does nothing.
template <class T>
void Delete(T* object) noexcept {
  if (!object) return;
  object->~T();
  Free(object);
}

template <class T>
void DeleteObject(T* object) noexcept {
  delete object;
}

// Destroys the object it holds (made with new, or as Destroy says) unless it
// was released: holds what the module made while a host call that may raise
// runs, until the object is handed to its owner.
template <class T, void (*Destroy)(T*) noexcept = DeleteObject<T>>
class Owner {
public:
  explicit Owner(T* object = nullptr) noexcept : object_(object) {}
  ~Owner() { Destroy(object_); }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  T* release() noexcept {
    T* object = object_;
    object_ = nullptr;
    return object;
  }

private:
  T* object_;
};

}  // namespace VEKModuleMemory

// Gives a module class the module's non-throwing heap: `new T(...)` yields
// null (and runs no constructor) when memory cannot be had.
#define VEK_MODULE_HEAP                                                                            \
  static void* operator new(std::size_t size) noexcept { return VEKModuleMemory::Allocate(size); } \
  static void operator delete(void* block) noexcept { VEKModuleMemory::Free(block); }
