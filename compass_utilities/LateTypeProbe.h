// A component whose late type is a name given at run time, made only to ask
// the dictionary what that late type implements. Module-local.
#pragma once

#include "VEKObjectModel.h"

class LateTypeProbe : public VEKObject {
public:
  // Allocate with new (VEKBaseUnknown's non-throwing operator new: null when
  // no memory is given); the last Release frees it.
  explicit LateTypeProbe(const char* lateType);
  ~LateTypeProbe() override;
};
