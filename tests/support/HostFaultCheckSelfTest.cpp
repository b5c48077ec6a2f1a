// A program whose one test makes the host report a fault and passes
// otherwise: its CTest entry checks that the test main fails it.
#include <gtest/gtest.h>

#include "VEKObjectModel.h"

TEST(HostFaultCheck, AFaultDuringAnOtherwisePassingTestFailsIt) {
  auto* object = new VEKObject("T", nullptr);
  void* out = object;  // not nulled before the query
  ASSERT_GE(object->QueryInterface(IID_VEKBaseUnknown, &out), 0);
  static_cast<VEKBaseUnknown*>(out)->Release();
  object->Release();
}
