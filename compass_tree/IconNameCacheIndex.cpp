#include "IconNameCacheIndex.h"

#include <cstring>

#include "ColorIconEntry.h"

namespace {
constexpr std::size_t kMinimumSlots = 16;

bool Holds(const void* element, int r, int g, int b) {
  const auto* entry = static_cast<const ColorIconEntry*>(element);
  return entry && entry->r == r && entry->g == g && entry->b == b;
}
}  // namespace

IconNameCacheIndex::~IconNameCacheIndex() { Clear(); }

void IconNameCacheIndex::Clear() {
  VEKModuleMemory::Free(slots_);
  slots_ = nullptr;
  slotCount_ = 0;
  shift_ = 0;
  held_ = 0;
  indexed_ = 0;
}

void IconNameCacheIndex::Place(int r, int g, int b, int position, const void* entry) {
  const std::size_t mask = slotCount_ - 1;
  std::size_t i = Home(r, g, b);
  while (slots_[i].position != 0) i = (i + 1) & mask;
  slots_[i] = Slot{r, g, b, position, entry};
  ++held_;
}

// Room for entries colours at a load of at most one half; false when the
// larger storage cannot be had (the old one is then kept as it was).
bool IconNameCacheIndex::Reserve(std::size_t entries) {
  if (entries * 2 <= slotCount_) return true;
  std::size_t count = kMinimumSlots;
  unsigned int bits = 4;
  while (count < entries * 2) {
    count <<= 1;
    ++bits;
  }
  auto* fresh = static_cast<Slot*>(VEKModuleMemory::Allocate(count * sizeof(Slot)));
  if (!fresh) return false;
#ifdef VEK_MODULE_TESTING
  // What the heap gave is never what a free slot looks like: a slot left
  // unset reads as taken.
  std::memset(static_cast<void*>(fresh), 0xA5, count * sizeof(Slot));
#endif
  for (std::size_t i = 0; i < count; ++i) fresh[i] = Slot{0, 0, 0, 0, nullptr};
  Slot* old = slots_;
  const std::size_t oldCount = slotCount_;
  slots_ = fresh;
  slotCount_ = count;
  shift_ = 64 - bits;
  held_ = 0;
  for (std::size_t i = 0; i < oldCount; ++i)
    if (old[i].position != 0) Place(old[i].r, old[i].g, old[i].b, old[i].position, old[i].entry);
  VEKModuleMemory::Free(old);
  return true;
}

void IconNameCacheIndex::Follow(const VEKRawCollPV& cache) {
  const int size = cache.Size();
  while (indexed_ < size) {
    const int position = indexed_ + 1;
    const auto* entry = static_cast<const ColorIconEntry*>(cache[position]);
    // An empty position, or a colour met earlier, needs no slot: the earlier
    // position answers first.
    if (entry && !Lookup(entry->r, entry->g, entry->b)) {
      if (!Reserve(held_ + 1)) return;
      Place(entry->r, entry->g, entry->b, position, entry);
    }
    indexed_ = position;
  }
}

int IconNameCacheIndex::ScanUnindexed(const VEKRawCollPV& cache, int r, int g, int b, int found) const {
  if (found != -1) return found;  // every unindexed position comes after every indexed one
  for (int i = indexed_ + 1; i <= cache.Size(); ++i)
    if (Holds(cache[i], r, g, b)) return i;
  return -1;
}

bool IconNameCacheIndex::Consistent() const {
  std::size_t taken = 0;
  for (std::size_t i = 0; i < slotCount_; ++i) {
    const Slot& s = slots_[i];
    if (s.position == 0) continue;
    ++taken;
    if (s.position < 1 || s.position > indexed_ || Lookup(s.r, s.g, s.b) != &s) return false;
  }
  return taken == held_;
}
