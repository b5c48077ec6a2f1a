// The layout and its windows.
#include "VEKApplicationFrame.h"

#include <algorithm>
#include <vector>

#include "VEKHostAccess.h"
#include "VEKHostInternal.h"

VEK_DEFINE_CLASS_METACLASS(VEKFrmLayout, VEKEventSubscriber, "VEKHost")

namespace {
// Holds a reference, taken and given up in SetCurrentLayout.
VEKFrmLayout* g_currentLayout = nullptr;
}

VEKFrmLayout::VEKFrmLayout() = default;
VEKFrmLayout::~VEKFrmLayout() {
  // Gives back the reference OpenWindow took for each entry. No WINDOW_DELETED notification is
  // sent on this path.
  for (VEKFrmWindow* w : windows_) w->Release();
}

VEKFrmLayout* VEKFrmLayout::GetCurrentLayout() { return g_currentLayout; }
VEKFrmWindow* VEKFrmLayout::GetCurrentWindow() const { return current_; }

void VEKFrmLayout::SetCurrentLayout(VEKFrmLayout* layout) {
  // Taken before the old layout is released, so setting the current layout again cannot destroy it
  // in between.
  if (layout) layout->AddRef();
  VEKFrmLayout* old = g_currentLayout;
  g_currentLayout = layout;
  if (old) old->Release();
}

namespace {
// The notification is held by a handle: a callback that raises lets it go.
void SendWindowNotification(VEKFrmLayout* layout, const char* name) {
  const VEKBaseUnknown_var notification = VEKBaseUnknown_var::Adopt(new VEKNotification);
  VEKHostState::Access::Dispatch(layout, name, static_cast<VEKNotification*>(notification.GetPointer()));
}
}  // namespace

void VEKFrmLayout::OpenWindow(VEKFrmWindow* window) {
  if (!window) return;
  // Keeps the layout alive while callbacks run, as one of them may release the last other
  // reference.
  VEKBaseUnknown_var self(this);
  window->AddRef();
  windows_.push_back(window);
  // Set before the notification, so callbacks already see the new window as current.
  current_ = window;
  SendWindowNotification(this, VEKFrmWindow::WINDOW_CREATED());
}

void VEKFrmLayout::CloseWindow(VEKFrmWindow* window) {
  auto it = std::find(windows_.begin(), windows_.end(), window);
  if (it == windows_.end()) return;
  VEKBaseUnknown_var self(this);
  // Sent while the window is still listed and referenced, so callbacks can still use it.
  SendWindowNotification(this, VEKFrmWindow::WINDOW_DELETED());
  // A callback may have opened or closed windows, which invalidates the iterator; if it closed
  // this window, nothing is left to release.
  it = std::find(windows_.begin(), windows_.end(), window);
  if (it == windows_.end()) return;
  windows_.erase(it);
  if (current_ == window) current_ = nullptr;
  window->Release();
}

void VEKFrmLayout::SetCurrentWindow(VEKFrmWindow* window) {
  // Null clears the current window; a window that is not open leaves it unchanged.
  if (!window || std::find(windows_.begin(), windows_.end(), window) != windows_.end()) current_ = window;
}
