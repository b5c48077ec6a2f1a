// State shared by the stand-in's own sources; not part of what it offers.
#pragma once

#include <cstddef>

class VEKBaseUnknown;
struct IID;

namespace VEKHostState {

extern long liveComponents;

void* AllocateComponent(std::size_t size) noexcept;
void FreeComponent(void* block) noexcept;

void NotifyRedraw(VEKBaseUnknown* object);
// A new compass tear-off of a window for iid (behaviour or customisation).
VEKBaseUnknown* MakeWindowCompass(const IID& iid);
void QueueDelayedDestruction(VEKBaseUnknown* command);
void ForgetDelayedDestruction(VEKBaseUnknown* command);

}  // namespace VEKHostState

#include <functional>
namespace VEKHostState {
void SetRedrawListenerImpl(std::function<void(VEKBaseUnknown*)> listener);
int PendingDelayed();
int RunDelayed();
void ArmFailure(long n);
long Allocations();
void Place(void* storage, std::size_t size);
}  // namespace VEKHostState
