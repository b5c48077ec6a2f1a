#include "WindowContainerAccess.h"

#include "VEKApplicationFrame.h"
#include "VEKHostTesting.h"

namespace vek_sandbox {

HRESULT WindowContainerAccess::GetContainers(VEKListValVEKBaseUnknown_var& containers) {
  // The host makes this object an extension of the window: its
  // implementation object is the window itself.
  auto* window = dynamic_cast<VEKFrmWindow*>(GetImpl(0));
  if (!window) return E_FAIL;
  const VEKListValVEKBaseUnknown_var& own = VEKHostTesting::NavigContainers(window);
  for (int i = 1; i <= own.Size(); ++i) containers.Append(own[i]);
  return S_OK;
}

VEKBaseUnknown* WindowContainerAccess::Make() { return new WindowContainerAccess; }

}  // namespace vek_sandbox
