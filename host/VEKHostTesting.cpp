/*
 * Provides the allocator behind the host's components and the queue of commands awaiting
 * destruction, with controls for tests to steer both. Tests can make a chosen allocation fail,
 * lend storage for a component or run the queued destructions on demand. The VEKHostTesting
 * functions at the end forward to VEKHostState, which keeps the counters, queue and listener. That
 * state is shared by the whole process and has no locking.
 */
#include "VEKHostTesting.h"

#include <cstdlib>
#include <vector>

#include "VEKHostInternal.h"
#include "VEKObjectModel.h"

namespace VEKHostState {

long liveComponents = 0;

namespace {
long allocations = 0;
long failAt = 0;  // allocation number that fails; 0 for none
void* placedStorage = nullptr;
std::size_t placedSize = 0;
std::vector<void*> placedBlocks;  // storage lent by tests: never freed here
std::function<void(VEKBaseUnknown*)> redrawListener;

std::vector<VEKBaseUnknown*>& Delayed() {
  // Built on first use, so it is ready whenever the first command is queued.
  static std::vector<VEKBaseUnknown*> delayed;
  return delayed;
}
}  // namespace

void* AllocateComponent(std::size_t size) noexcept {
  // Failed attempts count too, which keeps the numbering used by ArmFailure simple.
  ++allocations;
  if (failAt != 0 && allocations == failAt) {
    // Disarmed after one failure, so later allocations succeed again.
    failAt = 0;
    return nullptr;
  }
  // A component too large for the lent storage goes to the heap, and the storage stays on offer
  // for a later one that fits.
  if (placedStorage && size <= placedSize) {
    void* block = placedStorage;
    placedStorage = nullptr;
    placedBlocks.push_back(block);
    return block;
  }
  // malloc(0) may return null, which would look like a failed allocation.
  return std::malloc(size ? size : 1);
}

void FreeComponent(void* block) noexcept {
  // Lent storage belongs to the test, so it is only struck off the list and not passed to free.
  for (auto it = placedBlocks.begin(); it != placedBlocks.end(); ++it)
    if (*it == block) {
      placedBlocks.erase(it);
      return;
    }
  std::free(block);
}

void NotifyRedraw(VEKBaseUnknown* object) {
  if (redrawListener) redrawListener(object);
}

void QueueDelayedDestruction(VEKBaseUnknown* command) { Delayed().push_back(command); }

void ForgetDelayedDestruction(VEKBaseUnknown* command) {
  auto& delayed = Delayed();
  // Removes every entry for the command, and does nothing if it is not queued.
  for (auto it = delayed.begin(); it != delayed.end();) it = *it == command ? delayed.erase(it) : it + 1;
}

void SetRedrawListenerImpl(std::function<void(VEKBaseUnknown*)> listener) { redrawListener = std::move(listener); }
int PendingDelayed() { return static_cast<int>(Delayed().size()); }

int RunDelayed() {
  int ran = 0;
  // Tested anew each time, so commands queued by a destructor during this run are released in it
  // too.
  while (!Delayed().empty()) {
    VEKBaseUnknown* command = Delayed().front();
    // Taken out before Release, because the command's destructor edits this same queue.
    Delayed().erase(Delayed().begin());
    command->Release();  // the creator's reference
    ++ran;
  }
  return ran;
}

// Counts from now: after 5 allocations, n = 2 sets failAt to 7, so the second one from here fails.
// Zero or less disarms it.
void ArmFailure(long n) { failAt = n > 0 ? allocations + n : 0; }
long Allocations() { return allocations; }
void Place(void* storage, std::size_t size) {
  // Replaces storage lent earlier and not yet used; null withdraws the offer.
  placedStorage = storage;
  placedSize = size;
}

}  // namespace VEKHostState

long VEKHostTesting::LiveComponents() { return VEKHostState::liveComponents; }
long VEKHostTesting::ComponentAllocations() { return VEKHostState::Allocations(); }
void VEKHostTesting::FailComponentAllocation(long n) { VEKHostState::ArmFailure(n); }
void VEKHostTesting::PlaceNextComponentAt(void* storage, std::size_t size) { VEKHostState::Place(storage, size); }
int VEKHostTesting::RunDelayedDestructions() { return VEKHostState::RunDelayed(); }
int VEKHostTesting::PendingDelayedDestructions() { return VEKHostState::PendingDelayed(); }
void VEKHostTesting::SetRedrawListener(std::function<void(VEKBaseUnknown*)> listener) {
  VEKHostState::SetRedrawListenerImpl(std::move(listener));
}
