/*
 * Appends to the caller's list the navigation containers that the test host holds for the window.
 */
#include "FuzzContainerAccess.h"

#include "VEKApplicationFrame.h"
#include "VEKHostTesting.h"

HRESULT FuzzContainerAccess::GetContainers(VEKListValVEKBaseUnknown_var& containers) {
  // The cast is unchecked, so GetImpl(0) must yield a VEKFrmWindow.
  const auto* window = static_cast<const VEKFrmWindow*>(GetImpl(0));
  const VEKListValVEKBaseUnknown_var& held = VEKHostTesting::NavigContainers(window);
  for (int i = 1; i <= held.Size(); ++i) containers.Append(held[i]);
  return S_OK;
}

VEKBaseUnknown* FuzzContainerAccess::Make() { return new FuzzContainerAccess; }
