// The benchmarks in the order they run: each case of the module directly
// followed by its baseline ("baseline/" + the case's name), so that the two
// share one scene and one run.
//
// Timing mode (the default) measures time per operation. Counting mode
// (VEK_BENCH_COUNT=K in the environment, run under callgrind by
// bench/count.py) registers each body three times instead, with K, K and 2K
// iterations (a batch case: 1, 1 and 2), collects instructions only while a
// body runs with its timing on, and dumps the counts after each run under the
// tag "<name> warm", "<name> K" and "<name> 2K". The difference of the last
// two dumps is what K iterations cost, free of every constant set-up cost.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace BenchRegistry {

using Body = std::function<void(benchmark::State&)>;

// A case either does one operation an iteration, or a batch of N (its "per"
// counter) that makes one iteration long.
enum class Shape { PerOperation, PerBatch };

// Registers name and baseline/name, timed for at least minTime seconds each
// (0 keeps the library's default).
void Pair(const std::string& name, Body module, Body baseline, double minTime, Shape shape = Shape::PerOperation);

// state.PauseTiming / ResumeTiming that also stop and restart the counting
// of instructions: what the timing leaves out, the counts leave out too.
void PauseTiming(benchmark::State& state);
void ResumeTiming(benchmark::State& state);

void RegisterDisplay();
void RegisterColouring();
void RegisterLockCache();
void RegisterPaletteAndTable();

}  // namespace BenchRegistry
