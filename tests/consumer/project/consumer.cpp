// Reads and writes the lock cache and asks a compass utility, through the
// installed headers and library only.
#include <VEKCompassNavigatorUtilities.h>
#include <VEKCompassServices.h>
#include <VEKHostTesting.h>
#include <VEKPLMLockCacheServices.h>
#include <VEKPLMServices.h>

#include <cstdio>
#include <cstring>

static int Fail(const char* what) {
  std::printf("consumer: FAILED: %s\n", what);
  return 1;
}

int main() {
  VEKHostTesting::ResetFrame();
  VEKPLMIdentificator* id = new VEKPLMIdentificator("prd-0001");
  VEKPLMComponent* part = new VEKPLMComponent("Bracket", id, false);
  VEKUnicodeString user("nobody"), status;

  // Nothing has been written yet, so this read must give a negative result. It is also the call
  // that switches the cache on, which the next check depends on.
  if (VEKPLMLockCacheServices::getCacheValue(part, user, status) >= 0) return Fail("first read found a record");
  if (!VEKPLMLockCacheServices::isLockCacheActive()) return Fail("first read did not switch the cache on");

  VEKListPtrVEKIPLMComponent components;
  components.Append(part);
  VEKListValVEKUnicodeString users, statuses;
  users.Append("alice");
  statuses.Append("true");
  if (VEKPLMLockCacheServices::setValues(components, users, statuses) != 0) return Fail("setValues");
  if (VEKPLMLockCacheServices::getCacheValue(part, user, status) != 0) return Fail("read after write");
  // user started out as "nobody", so finding "alice" shows that the read filled it in.
  if (std::strcmp(status, "true") != 0 || std::strcmp(user, "alice") != 0) return Fail("read gave the wrong status");

  // This name is given a rendering extension while "NoSuchType" below gets none, so the two
  // queries must answer 1 and 0.
  VEKDictionary::AddExtension("PlainQuadrant", IID_VEKIPLMCompassOpennessQuadrantRendering,
                              VEKQuadrantRenderingImpl::Make);
  if (VEKCompassNavigatorUtilities::CheckQuadrantImplementation("PlainQuadrant") != 1)
    return Fail("late type with a rendering implementation");
  if (VEKCompassNavigatorUtilities::CheckQuadrantImplementation("NoSuchType") != 0)
    return Fail("late type without one");

  // The host exits while part and id still have the references taken above, so both objects are
  // alive during the exit.
  VEKHostTesting::ExitHost();
  part->Release();
  id->Release();
  std::printf("consumer: lock cache and compass utility work through the installed package\n");
  return 0;
}
