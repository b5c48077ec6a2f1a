// Notifications and their pool of recycled storage; notifications naming objects.
#include "VEKApplicationFrame.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "VEKHostInternal.h"

namespace {
const IID kNotificationId = {0x5D1C0E71, 0x9B8A, 0x4C55, {0x8E, 0x10, 0x22, 0x00, 0x00, 0x00, 0x00, 0x01}};
const IID kNotifWithObjectsId = {0x5D1C0E71, 0x9B8A, 0x4C55, {0x8E, 0x10, 0x22, 0x00, 0x00, 0x00, 0x00, 0x04}};
}  // namespace

// Notifications come from a pool: a freed block is handed to the next
// notification of the same size, the way a host allocator recycles storage.
VEK_DEFINE_INTERFACE_METACLASS(VEKNotification, VEKBaseUnknown, kNotificationId)

namespace {
struct FreeBlock {
  void* block;
  std::size_t size;
};
// Blocks in the pool wait for the next notification of their size and are not handed back to the
// component allocator.
std::vector<FreeBlock>& NotificationPool() {
  static std::vector<FreeBlock>* pool = new std::vector<FreeBlock>;
  return *pool;
}
// The size of each notification block in use, recorded when it is handed out and moved to the pool
// when it is freed.
std::vector<std::pair<void*, std::size_t>>& NotificationSizes() {
  static std::vector<std::pair<void*, std::size_t>>* sizes = new std::vector<std::pair<void*, std::size_t>>;
  return *sizes;
}
}  // namespace

void* VEKNotification::operator new(std::size_t size) noexcept {
  auto& pool = NotificationPool();
  // Searches from the back, so the block freed last is reused first. Only an exact size fits: a
  // 64-byte block does not serve a 48-byte request.
  for (auto it = pool.rbegin(); it != pool.rend(); ++it)
    if (it->size == size) {
      void* block = it->block;
      // erase needs a forward iterator; std::next(it).base() is the one that refers to the same
      // element as the reverse iterator it.
      pool.erase(std::next(it).base());
      NotificationSizes().emplace_back(block, size);
      return block;
    }
  // Only a request the pool cannot meet reaches the component allocator, so recycled blocks bypass
  // it.
  void* block = VEKBaseUnknown::operator new(size);
  if (block) NotificationSizes().emplace_back(block, size);
  return block;
}

void VEKNotification::operator delete(void* block, std::size_t size) noexcept {
  if (!block) return;
  VEKHostState::Poison(block, size);
  auto& sizes = NotificationSizes();
  // The block goes back under its recorded size, the one a later request is matched against. A
  // block without a record goes to the component allocator instead.
  for (auto it = sizes.begin(); it != sizes.end(); ++it)
    if (it->first == block) {
      NotificationPool().push_back({block, it->second});
      sizes.erase(it);
      return;
    }
  VEKBaseUnknown::operator delete(block, size);
}

VEK_DEFINE_INTERFACE_METACLASS(VEKNotifWithObjects, VEKNotification, kNotifWithObjectsId)

VEKNotifWithObjects::VEKNotifWithObjects(const VEKListValVEKBaseUnknown_var& objects) : objects_(objects) {}

HRESULT VEKNotifWithObjects::getListObjects(VEKListValVEKBaseUnknown_var& objects) const {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  for (int i = 1; i <= objects_.Size(); ++i) objects.Append(objects_[i]);
  return S_OK;
}
