#include <benchmark/benchmark.h>

#include <cstdlib>

#include "BenchRegistry.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else  // counting needs valgrind's client requests; timing does not
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(tag) static_cast<void>(tag)
#endif

namespace {

// K of counting mode, or 0 when timing.
int CountIterations() {
  static const int k = [] {
    const char* value = std::getenv("VEK_BENCH_COUNT");
    const int parsed = value ? std::atoi(value) : 0;
    return parsed > 0 ? parsed : 0;
  }();
  return k;
}

void RegisterTimed(const std::string& label, const BenchRegistry::Body& body, double minTime) {
  auto* b = benchmark::RegisterBenchmark(label.c_str(), [body](benchmark::State& st) { body(st); });
  b->Unit(benchmark::kNanosecond);
  if (minTime > 0) b->MinTime(minTime);
}

// The first run builds the scene and does whatever a body does once (it runs
// as long as the first counted one). Every run ends with a dump, the first
// one's tagged "warm" and left out: a dump, unlike zeroing, leaves nothing of
// a run behind in the next one's counts. Collection is on only inside the
// body (the library's own work between runs is left out).
void RegisterCounted(const std::string& label, const BenchRegistry::Body& body, BenchRegistry::Shape shape) {
  const int k = shape == BenchRegistry::Shape::PerBatch ? 1 : CountIterations();
  for (int run = 0; run < 3; ++run) {
    const int iterations = run == 0 ? k : run * k;
    const std::string tag = label + " " + (run == 0 ? std::string("warm") : std::to_string(iterations));
    auto* b = benchmark::RegisterBenchmark(label.c_str(), [body, tag](benchmark::State& st) {
      CALLGRIND_ZERO_STATS;
      CALLGRIND_TOGGLE_COLLECT;
      body(st);
      CALLGRIND_TOGGLE_COLLECT;
      CALLGRIND_DUMP_STATS_AT(tag.c_str());
    });
    b->Unit(benchmark::kNanosecond);
    b->Iterations(iterations);
  }
}

}  // namespace

void BenchRegistry::Pair(const std::string& name, Body module, Body baseline, double minTime, Shape shape) {
  for (auto& [label, body] : {std::pair{name, module}, std::pair{"baseline/" + name, baseline}}) {
    if (CountIterations() > 0)
      RegisterCounted(label, body, shape);
    else
      RegisterTimed(label, body, minTime);
  }
}

void BenchRegistry::PauseTiming(benchmark::State& state) {
  if (CountIterations() > 0) CALLGRIND_TOGGLE_COLLECT;
  state.PauseTiming();
}

void BenchRegistry::ResumeTiming(benchmark::State& state) {
  state.ResumeTiming();
  if (CountIterations() > 0) CALLGRIND_TOGGLE_COLLECT;
}

int main(int argc, char** argv) {
  BenchRegistry::RegisterDisplay();
  BenchRegistry::RegisterColouring();
  BenchRegistry::RegisterLockCache();
  BenchRegistry::RegisterPaletteAndTable();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
