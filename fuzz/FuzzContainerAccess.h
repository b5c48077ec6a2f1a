// What a document window of the application implements for the fuzz
// targets: it hands out the navigation containers its tree shows.
#pragma once

#include "VEKIGraphContainerAccess.h"

class FuzzContainerAccess : public VEKIGraphContainerAccess {
public:
  HRESULT GetContainers(VEKListValVEKBaseUnknown_var& containers) override;
  static VEKBaseUnknown* Make();
};
