#include <benchmark/benchmark.h>

#include "BenchRegistry.h"

void BenchRegistry::Pair(const std::string& name, Body module, Body baseline, double minTime, int iterations) {
  for (auto& [label, body] : {std::pair{name, module}, std::pair{"baseline/" + name, baseline}}) {
    auto* b = benchmark::RegisterBenchmark(label.c_str(), [body](benchmark::State& st) { body(st); });
    b->Unit(benchmark::kNanosecond);
    if (minTime > 0) b->MinTime(minTime);
    if (iterations > 0) b->Iterations(iterations);
  }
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
