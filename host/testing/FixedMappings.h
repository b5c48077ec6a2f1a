// Storage at chosen addresses, given back with the object: an instrument of
// the host for the programs that play it (the far pages of VEKFarPages.h are
// made of it). The system's headers (mmap, or VirtualAlloc on Windows) stay in
// its source, out of the units that include the host's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "VEKHostExport.h"

class VEK_HOST_API FixedMappings {
public:
  static constexpr std::size_t kSize = 4096;
  FixedMappings() = default;
  FixedMappings(const FixedMappings&) = delete;
  FixedMappings& operator=(const FixedMappings&) = delete;
  ~FixedMappings();

  // Maps one page at base + i * 2^32 for each i; false, with none of them
  // kept, if any is taken.
  bool Map(std::uintptr_t base, int count);
  // The same at the first of a few bases far from where heaps lie that is
  // free; false when none is.
  bool MapApart(int count);
  void* Page(int i) const { return pages_[static_cast<std::size_t>(i)]; }

private:
  std::vector<void*> pages_;
};
