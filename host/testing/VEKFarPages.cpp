#include "VEKFarPages.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "FixedMappings.h"
#include "VEKHostInternal.h"

namespace {

struct FarPage {
  std::unique_ptr<FixedMappings> mapping;  // null once given back
  bool held = false;                       // a component lives in it (or is about to)
};

struct FarPool {
  std::uintptr_t base = 0;     // 0 until the first page
  std::vector<FarPage> pages;  // page i at base + i * 2^32
  int armed = -1;              // the page the next allocation takes, or -1
};

// Lives as long as the process: a far component may outlive every program
// object that made it (a module's record holding it until the exit).
FarPool& Pool() {
  static auto* pool = new FarPool;
  return *pool;
}

constexpr std::uintptr_t kStride = std::uintptr_t{1} << 32;

void* Start(const FarPage& page) { return page.mapping ? page.mapping->Page(0) : nullptr; }

// A new page at the next address; -1 when it cannot be had.
int MapNext(FarPool& pool) {
  auto mapping = std::make_unique<FixedMappings>();
  if (pool.base == 0) {
    if (!mapping->MapApart(1)) return -1;
    pool.base = reinterpret_cast<std::uintptr_t>(mapping->Page(0));
  } else if (!mapping->Map(pool.base + pool.pages.size() * kStride, 1)) {
    return -1;
  }
  pool.pages.push_back({std::move(mapping), false});
  return static_cast<int>(pool.pages.size() - 1);
}

}  // namespace

void VEKHostState::PlacedStorageFreed(void* storage) noexcept {
  FarPool& pool = Pool();
  for (FarPage& page : pool.pages)
    if (Start(page) == storage) page.held = false;
}

bool VEKHostTesting::PlaceNextComponentFar() {
  FarPool& pool = Pool();
  CancelPlacement();
  int chosen = -1;
  for (std::size_t i = 0; i < pool.pages.size() && chosen < 0; ++i)
    if (pool.pages[i].mapping && !pool.pages[i].held) chosen = static_cast<int>(i);
  if (chosen < 0) chosen = MapNext(pool);
  if (chosen < 0) return false;
  FarPage& page = pool.pages[static_cast<std::size_t>(chosen)];
  page.held = true;
  pool.armed = chosen;
  VEKHostState::Place(Start(page), FixedMappings::kSize);
  return true;
}

void VEKHostTesting::CancelPlacement() {
  FarPool& pool = Pool();
  if (pool.armed < 0) return;
  FarPage& page = pool.pages[static_cast<std::size_t>(pool.armed)];
  pool.armed = -1;
  // Still pending: no allocation took it, so no component lives there.
  if (VEKHostState::PendingPlacement() == Start(page)) {
    VEKHostState::Place(nullptr, 0);
    page.held = false;
  }
}

std::uintptr_t VEKHostTesting::NextFarPage() {
  const FarPool& pool = Pool();
  return pool.base == 0 ? 0 : pool.base + pool.pages.size() * kStride;
}

int VEKHostTesting::FarPagesMapped() {
  int n = 0;
  for (const FarPage& page : Pool().pages) n += page.mapping ? 1 : 0;
  return n;
}

int VEKHostTesting::FarPagesHeld() {
  int n = 0;
  for (const FarPage& page : Pool().pages) n += page.mapping && page.held ? 1 : 0;
  return n;
}

bool VEKHostTesting::IsFarPage(const void* storage) {
  if (!storage) return false;
  for (const FarPage& page : Pool().pages)
    if (Start(page) == storage) return true;
  return false;
}

void VEKHostTesting::GiveBackFarPages() {
  CancelPlacement();
  for (FarPage& page : Pool().pages)
    if (page.mapping && !page.held) page.mapping.reset();
}
