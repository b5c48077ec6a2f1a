// The raise walk: an entry point is run with the k-th host call it makes
// raising, for k = 1, 2, ... until a run completes without reaching k. The
// scenario builds its own fresh state, makes the call under test through
// Call, and checks the state the raise left, that the next normal call
// works, and the clean-up.
#pragma once

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "VEKHostTesting.h"
#include "VEKObjectModel.h"

class RaisePoint {
public:
  explicit RaisePoint(long k) : k_(k) {}
  long k() const { return k_; }

  // Runs call with the k-th host call raising: true when it raised. What
  // raises must pass through the module unchanged: exactly when the host
  // raised, and as what it raised.
  template <class F>
  bool Call(F&& call) {
    bool thrown = false;
    VEKHostTesting::RaiseAtHostCall(k_);
    try {
      call();
    } catch (const VEKNullVarError&) {
      thrown = true;
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    fired_ = VEKHostTesting::HostCallRaised();
    counted_ = VEKHostTesting::HostCallsCounted();
    VEKHostTesting::RaiseAtHostCall(0);
    EXPECT_EQ(thrown, fired_) << (fired_ ? "the module kept the raise of host call " + std::to_string(k_)
                                         : std::string("something raised that the host did not"));
    return thrown;
  }
  bool Fired() const { return fired_; }
  long Counted() const { return counted_; }

private:
  long k_;
  bool fired_ = false;
  long counted_ = 0;
};

// Walks k up from 1 until the call completes without reaching k; gives the
// number of host calls the completed call made. A first run, not counted,
// makes what a process makes once (metaclasses).
template <class Scenario>
long WalkRaises(Scenario&& scenario) {
  {
    SCOPED_TRACE("first run");
    RaisePoint warmUp(1 << 30);
    scenario(warmUp);
  }
  constexpr long kBound = 10000;
  for (long k = 1; k < kBound; ++k) {
    SCOPED_TRACE("host call " + std::to_string(k) + " raises");
    RaisePoint point(k);
    scenario(point);
    if (!point.Fired()) return point.Counted();
    if (::testing::Test::HasFailure()) return -1;  // one failing k is enough to see
  }
  ADD_FAILURE() << "the call made more than " << kBound << " host calls";
  return -1;
}
