// Heap use seen from the benchmark binary: its replaced global operator new
// and delete count every allocation of the module and of the host stand-in's
// C++ code; the host's component allocations (class-level operator new over
// malloc) are added from the host's own count.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

namespace AllocationCounter {

// Allocations so far (global operator new plus host component allocations).
long Allocations();
// Bytes held now through the global operator new (usable sizes).
long long LiveBytes();

// Counts from its construction on.
class Window {
public:
  Window() { Restart(); }
  void Restart() {
    allocations_ = AllocationCounter::Allocations();
    bytes_ = LiveBytes();
  }
  long Allocations() const { return AllocationCounter::Allocations() - allocations_; }
  long long Bytes() const { return LiveBytes() - bytes_; }

private:
  long allocations_ = 0;
  long long bytes_ = 0;
};

// Sets the "allocs" counter (per iteration) from what window saw.
void Report(benchmark::State& state, const Window& window);

}  // namespace AllocationCounter
