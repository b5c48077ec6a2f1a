// The benchmarks in the order they run: each case of the module directly
// followed by its baseline ("baseline/" + the case's name), so that the two
// share one scene and one run.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace BenchRegistry {

using Body = std::function<void(benchmark::State&)>;

// Registers name and baseline/name, timed for at least minTime seconds
// each (0 keeps the library's default); iterations > 0 fixes the count.
void Pair(const std::string& name, Body module, Body baseline, double minTime, int iterations = 0);

void RegisterDisplay();
void RegisterColouring();
void RegisterLockCache();
void RegisterPaletteAndTable();

}  // namespace BenchRegistry
