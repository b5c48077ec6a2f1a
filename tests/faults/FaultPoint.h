// The allocation-fault walk: an entry point is run once to count the
// allocations it makes, then once for every k up to that count with the
// k-th allocation failing, on the module's heap and on the host's component
// heap in turn. The scenario builds its own fresh state, brackets the call
// under test with Arm and Disarm, and checks the outcome and the clean-up.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "VEKHostTesting.h"
#include "VEKModuleMemory.h"

enum class Heap { Module, Component };

class FaultPoint {
public:
  FaultPoint(Heap heap, long failing) : heap_(heap), failing_(failing) {}

  Heap heap() const { return heap_; }
  long failing() const { return failing_; }  // 0: nothing fails

  void Arm() {
    start_ = Count();
    Fail(failing_);
  }
  void Disarm() {
    end_ = Count();
    Fail(0);
  }
  long Made() const { return static_cast<long>(end_ - start_); }  // allocations between Arm and Disarm
  bool Fired() const { return failing_ > 0 && Made() >= failing_; }

private:
  std::int64_t Count() const {
    return heap_ == Heap::Module ? VEKModuleMemory::g_i64Allocations : VEKHostTesting::ComponentAllocations();
  }
  void Fail(long n) const {
    if (heap_ == Heap::Module)
      VEKModuleMemory::FailAllocation(n);
    else
      VEKHostTesting::FailComponentAllocation(n);
  }

  Heap heap_;
  long failing_;
  std::int64_t start_ = 0;
  std::int64_t end_ = 0;
};

// Runs scenario(FaultPoint&) without a fault, then with each allocation of
// each heap failing in turn. Gives the allocation counts of the fault-free
// run. A first run, not counted, makes what a process makes once (metaclasses).
template <class Scenario>
std::pair<long, long> WalkAllocations(Scenario&& scenario) {
  {
    SCOPED_TRACE("first run");
    FaultPoint warmUp(Heap::Module, 0);
    scenario(warmUp);
  }
  long counts[2] = {0, 0};
  for (Heap heap : {Heap::Module, Heap::Component}) {
    const char* heapName = heap == Heap::Module ? "module heap" : "component heap";
    long n = 0;
    {
      SCOPED_TRACE(std::string(heapName) + ", no failure");
      FaultPoint counting(heap, 0);
      scenario(counting);
      n = counting.Made();
    }
    counts[heap == Heap::Module ? 0 : 1] = n;
    for (long k = 1; k <= n; ++k) {
      SCOPED_TRACE(std::string(heapName) + ", allocation " + std::to_string(k) + " of " + std::to_string(n) + " fails");
      FaultPoint point(heap, k);
      scenario(point);
      EXPECT_TRUE(point.Fired()) << "the failure was never reached";
    }
  }
  return {counts[0], counts[1]};
}
