// The nearest palette colour of random triples, and the host stand-in's hash
// table made with the initial size 1000 and filled far beyond it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "AllocationCounter.h"
#include "BenchHost.h"
#include "BenchRegistry.h"
#include "ColorIconEntry.h"
#include "ColorPalette.h"
#include "VEKCollections.h"
#include "VEKHostTesting.h"

namespace {

struct Triple {
  int r, g, b;
};

std::vector<Triple> RandomTriples() {
  // The fixed seed gives both palette benchmarks the same 4096 triples in the same order.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> channel(0, 255);
  std::vector<Triple> triples(4096);
  for (Triple& t : triples) t = {channel(rng), channel(rng), channel(rng)};
  return triples;
}

// Times the module's search together with the formatting of the chosen name; the baseline copies a
// ready-made name instead.
void ModulePalette(benchmark::State& state) {
  BenchHost::ResetAll();
  BuildColorPalette();
  const std::vector<Triple> triples = RandomTriples();
  VEKUnicodeString name("I_Color_000_000_000_000");
  std::size_t k = 0;
  AllocationCounter::Window heap;
  for (auto _ : state) {
    // 4096 is a power of two, so the mask wraps the index: k = 4096 reads element 0 again. A
    // different vector length needs a different mask.
    const Triple& t = triples[k++ & 4095];
    GetNearestPaletteIconName(t.r, t.g, t.b, name);
    benchmark::DoNotOptimize(name);
  }
  AllocationCounter::Report(state, heap);
  state.counters["per"] = 1;
  ReleaseColorPalette();
}

// The same scan over the same 54 colours, with the 54 names made beforehand.
void BaselinePalette(benchmark::State& state) {
  BenchHost::ResetAll();
  BuildColorPalette();
  std::vector<Triple> palette;
  std::vector<VEKUnicodeString> names;
  for (int i = 1; i <= ColorPalette.Size(); ++i) {
    const auto* entry = static_cast<const ColorIconEntry*>(ColorPalette[i]);
    palette.push_back({entry->r, entry->g, entry->b});
    names.emplace_back();
    entry->FormatColorIconName(names.back());
  }
  // Channels and names now live in the local vectors, so the loop no longer needs the palette.
  ReleaseColorPalette();
  const std::vector<Triple> triples = RandomTriples();
  VEKUnicodeString name("I_Color_000_000_000_000");
  std::size_t k = 0;
  AllocationCounter::Window heap;
  for (auto _ : state) {
    const Triple& t = triples[k++ & 4095];
    std::size_t best = 0;
    // -1 stands for no distance yet, so the first colour seeds the minimum. The strict comparison
    // then keeps the lower index on a tie, the same choice the module makes.
    int bestDistance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const int dr = t.r - palette[i].r, dg = t.g - palette[i].g, db = t.b - palette[i].b;
      const int d = dr * dr + dg * dg + db * db;
      if (bestDistance < 0 || d < bestDistance) {
        best = i;
        bestDistance = d;
        if (d == 0) break;
      }
    }
    name = names[best];
    benchmark::DoNotOptimize(name);
  }
  AllocationCounter::Report(state, heap);
  state.counters["per"] = 1;
}

// Records of the host table: a key spread like an address's low bits.
struct Record {
  unsigned int key;
};
unsigned int HashRecord(const void* r) { return static_cast<const Record*>(r)->key; }
int CompareRecords(const void* a, const void* b) {
  return static_cast<const Record*>(a)->key == static_cast<const Record*>(b)->key ? 0 : 1;
}
// Gives 65536, 65584 and 65632 for i = 0, 1 and 2. With n = 1000000 the keys still stay below
// 2^32, so they are distinct.
unsigned int KeyOf(int i) { return static_cast<unsigned int>(i) * 48u + 0x10000u; }  // 16-byte aligned blocks

// The table is handed the addresses of elements of records, so that vector gets its full length up
// front and must not be resized later. Being declared after records, the table is also destroyed
// before them.
struct TableScene {
  int n;
  std::vector<Record> records;
  std::vector<int> order;
  std::unique_ptr<VEKHashTable> table;
  std::unordered_set<unsigned int> baseline;
  explicit TableScene(int count) : n(count), records(static_cast<std::size_t>(count)) {
    table = std::make_unique<VEKHashTable>(HashRecord, CompareRecords, 1000);
    for (int i = 0; i < n; ++i) {
      records[static_cast<std::size_t>(i)].key = KeyOf(i);
      table->Insert(&records[static_cast<std::size_t>(i)]);
      baseline.insert(KeyOf(i));
    }
    order = BenchHost::Shuffled(n);
  }
};

TableScene& TableFor(int n) {
  static std::unique_ptr<TableScene> scene;
  if (!scene || scene->n != n) {
    // The old scene goes first, so two large ones are never alive together. A reference from an
    // earlier call dangles once another n is asked for.
    scene.reset();
    scene = std::make_unique<TableScene>(n);
  }
  return *scene;
}

void TableLocate(benchmark::State& state, int n, bool baseline) {
  TableScene& s = TableFor(n);
  std::size_t k = 0;
  long found = 0;
  AllocationCounter::Window heap;
  for (auto _ : state) {
    // The probe is a separate object with an equal key, so a hit rests on HashRecord and
    // CompareRecords, not on the record's address.
    const Record probe{KeyOf(s.order[k])};
    if (++k == s.order.size()) k = 0;
    found += baseline ? static_cast<long>(s.baseline.count(probe.key)) : s.table->Locate(&probe) != nullptr;
  }
  benchmark::DoNotOptimize(found);
  AllocationCounter::Report(state, heap);
  state.counters["per"] = 1;
  // Describes the host table in the baseline's run too.
  state.counters["slots_per_record"] = static_cast<double>(VEKHostTesting::SlotCount(s.table.get())) / n;
  // The probes take keys that were inserted, so each iteration should add one; a miss turns the
  // run into an error.
  if (found != static_cast<long>(state.iterations())) state.SkipWithError("records not found");
}

void TableFill(benchmark::State& state, int n, bool baseline) {
  TableScene& s = TableFor(n);
  AllocationCounter::Window heap;
  for (auto _ : state) {
    // Either container is built and destroyed within the iteration, so the time covers growth from
    // 1000 and release as well as the inserts.
    if (baseline) {
      std::unordered_set<unsigned int> set(1000);
      for (const Record& r : s.records) set.insert(r.key);
      benchmark::DoNotOptimize(set);
    } else {
      VEKHashTable table(HashRecord, CompareRecords, 1000);
      for (Record& r : s.records) table.Insert(&r);
      benchmark::DoNotOptimize(table);
    }
  }
  AllocationCounter::Report(state, heap);
  // One iteration inserts n records.
  state.counters["per"] = n;
}

}  // namespace

void BenchRegistry::RegisterPaletteAndTable() {
  Pair("nearest_palette_icon_name", ModulePalette, BaselinePalette, 0.2);
  for (int n : {1000, 1000000}) {
    const std::string size = "/N=" + std::to_string(n);
    Pair(
        "host_table_locate" + size, [n](benchmark::State& st) { TableLocate(st, n, false); },
        [n](benchmark::State& st) { TableLocate(st, n, true); }, 0.2);
    Pair(
        "host_table_fill_from_1000" + size, [n](benchmark::State& st) { TableFill(st, n, false); },
        [n](benchmark::State& st) { TableFill(st, n, true); }, 0.3, BenchRegistry::Shape::PerBatch);
  }
}
