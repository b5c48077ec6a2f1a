// The application's side of VEKIGraphContainerAccess: extends a document
// window and hands out the navigation containers its tree shows.
#pragma once

#include "VEKIGraphContainerAccess.h"

namespace vek_sandbox {

class WindowContainerAccess : public VEKIGraphContainerAccess {
public:
  HRESULT GetContainers(VEKListValVEKBaseUnknown_var& containers) override;

  // For VEKDictionary::AddExtension("VEKFrmWindow", ...): a new extension
  // with one reference, or null when out of memory.
  static VEKBaseUnknown* Make();
};

}  // namespace vek_sandbox
