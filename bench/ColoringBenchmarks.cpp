// Setting a colouring of N objects through the window's adapter, and taking
// it off again, beside a hand-written colouring that keeps the same answers:
// copies of the four arrays, a map from object to position holding a
// reference on each object, and a redraw request to each object that answers.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "AllocationCounter.h"
#include "BenchHost.h"
#include "BenchRegistry.h"

namespace {

// A window whose adapter colours n objects, with the arguments for doing so. Position i of list,
// red, green, blue and t describes one object, so the five lists must stay equally long. The
// module's cases and their baselines use the same scene through SceneFor.
struct ColouringScene {
  int n;
  int w;  // registered windows, this one last
  BenchHost::OtherWindows others;
  BenchHost::Window window;
  VEKTypedVar<VEKIPLMCompassTreeUpdate> adapter;
  std::vector<VEKBaseUnknown_var> objects;
  VEKListPtrVEKBaseUnknown list;
  VEKRawCollint red, green, blue, t;
  // Heap bytes that one active colouring keeps, divided by n; measured once, in the constructor,
  // and reported with each setting case.
  double bytesPerObject = 0;
  double bytesBeyondArrays = 0;

  ColouringScene(int count, int windows);
  ~ColouringScene() {
    // The adapter, the objects and the other windows are let go before the host is reset. The
    // scene's own window goes after that, as a member, when this body has ended.
    adapter.Reset();
    objects.clear();
    others = {};
    BenchHost::ResetAll();
  }
  void Set() { adapter->SetTreeRGBTForQuadrant(&list, red, green, blue, t); }
  void Reset() { adapter->ResetTreeRGBTForQuadrant(); }
};

ColouringScene::ColouringScene(int count, int windows) : n(count), w(windows) {
  BenchHost::ResetAll();
  // w includes the scene's own window, so w = 1 registers no others.
  others = BenchHost::RegisterOtherWindows(w - 1);
  window = BenchHost::MakeWindow("W");
  adapter = VEKTypedVar<VEKIPLMCompassTreeUpdate>(window.Get());
  objects = BenchHost::MakeComponents(n, false, "");
  for (int i = 0; i < n; ++i) {
    int r, g, b;
    // Colours repeat every 1000 objects: object 300 gets (44, 1, 0), and so does object 1300.
    // Larger scenes thus grow in objects, not in distinct colours.
    BenchHost::NthColour(i % 1000, r, g, b);
    list.Append(objects[static_cast<std::size_t>(i)].GetPointer());
    red.Append(r);
    green.Append(g);
    blue.Append(b);
    t.Append(0);
  }
  Set();  // builds the palette, which is shared by every colouring
  Reset();
  // Counting starts with no colouring set and the palette already built, so the bytes are those of
  // the second Set alone. That colouring stays active when the constructor returns.
  AllocationCounter::Window heap;
  Set();
  const double held = static_cast<double>(heap.Bytes());
  bytesPerObject = held / n;
  // With 4-byte ints and n = 1000 the copies take 16,000 bytes; had the colouring kept 56,000,
  // this would be 40 bytes an object, and bytesPerObject 56.
  bytesBeyondArrays = (held - 4.0 * sizeof(int) * n) / n;  // less the copies of the four arrays
}

// Keeps one scene alive between calls, since the library may call a benchmark body several times
// while it settles the number of iterations, and building a million objects each time would be
// slow.
ColouringScene& SceneFor(int n, int w = 1) {
  static std::unique_ptr<ColouringScene> scene;
  if (!scene || scene->n != n || scene->w != w) {
    // The old scene must be gone before the new one is built: its destructor resets the host,
    // which would otherwise wipe out the new scene's windows.
    scene.reset();
    scene = std::make_unique<ColouringScene>(n, w);
  }
  return *scene;
}

// The hand-written colouring.
struct HandColouring {
  std::vector<int> red, green, blue, t;
  // Keyed by implementation object; the value holds the reference on the object and its position,
  // counted from 1 as in the list.
  std::unordered_map<const void*, std::pair<VEKBaseUnknown_var, int>> index;

  void Redraw() {
    for (auto& entry : index) {
      void* out = nullptr;
      // An object without the redraw interface is passed over. One that answers comes with a
      // reference, released after the call.
      if (entry.second.first->QueryInterface(IID_VEKIRedrawEvent, &out) < 0 || !out) continue;
      static_cast<VEKIRedrawEvent*>(out)->Redraw();
      static_cast<VEKIRedrawEvent*>(out)->Release();
    }
  }
  void Set(const ColouringScene& s, const std::vector<int>& r, const std::vector<int>& g, const std::vector<int>& b,
           const std::vector<int>& tr) {
    red = r;
    green = g;
    blue = b;
    t = tr;
    // emplace leaves an existing key as it is, so entries of an earlier setting have to go first.
    // For an object listed twice, the first position stands.
    index.clear();
    index.reserve(static_cast<std::size_t>(s.n));
    for (int i = 1; i <= s.list.Size(); ++i) {
      VEKBaseUnknown* object = s.list[i];
      index.emplace(object->GetImpl(0), std::pair{VEKBaseUnknown_var(object), i});
    }
    Redraw();
  }
  void Reset() {
    // Redraw walks the index, so it has to run before the index is emptied.
    Redraw();
    // Swapping with an empty temporary frees the storage, which clear would keep; after a reset
    // the colouring holds no arrays, and the next Set allocates them anew.
    std::vector<int>().swap(red);
    std::vector<int>().swap(green);
    std::vector<int>().swap(blue);
    std::vector<int>().swap(t);
    decltype(index)().swap(index);
  }
};

std::vector<int> Values(const VEKRawCollint& list) {
  std::vector<int> values(static_cast<std::size_t>(list.Size()));
  // Shifts from the list's count from 1 to the vector's from 0: list[1] becomes values[0].
  for (int i = 1; i <= list.Size(); ++i) values[static_cast<std::size_t>(i - 1)] = list[i];
  return values;
}

void Report(benchmark::State& state, const ColouringScene& s, const AllocationCounter::Window& heap) {
  AllocationCounter::Report(state, heap);
  state.counters["per"] = s.n;
  state.counters["bytes_per_obj"] = s.bytesPerObject;
  state.counters["bytes_beyond_arrays"] = s.bytesBeyondArrays;
}

void ModuleSet(benchmark::State& state, int n, int w = 1) {
  ColouringScene& s = SceneFor(n, w);
  AllocationCounter::Window heap;
  for (auto _ : state) s.Set();  // each setting replaces the one before
  Report(state, s, heap);
}

void BaselineSet(benchmark::State& state, int n, int w = 1) {
  ColouringScene& s = SceneFor(n, w);
  HandColouring hand;
  // Converted ahead of the loop, so that the timed work is copying plain vectors and not reading
  // host lists.
  const std::vector<int> r = Values(s.red), g = Values(s.green), b = Values(s.blue), t = Values(s.t);
  // One setting and reset first, then the measured one, in the same steps as the scene's
  // constructor, so that the byte figures of both sides compare.
  hand.Set(s, r, g, b, t);
  hand.Reset();
  AllocationCounter::Window before;
  hand.Set(s, r, g, b, t);
  const double held = static_cast<double>(before.Bytes());
  // A fresh window, so that the allocations of the measuring Set above do not enter the loop's
  // count.
  AllocationCounter::Window heap;
  for (auto _ : state) hand.Set(s, r, g, b, t);
  AllocationCounter::Report(state, heap);
  state.counters["per"] = n;
  state.counters["bytes_per_obj"] = held / n;
  state.counters["bytes_beyond_arrays"] = (held - 4.0 * sizeof(int) * n) / n;
}

// Only the reset is timed and counted; the setting before it is not.
void ModuleReset(benchmark::State& state, int n, int w = 1) {
  ColouringScene& s = SceneFor(n, w);
  // Summed over the passes, because restarting heap in each pass discards what it counted before.
  long allocations = 0;
  AllocationCounter::Window heap;
  for (auto _ : state) {
    BenchRegistry::PauseTiming(state);
    s.Set();
    heap.Restart();
    BenchRegistry::ResumeTiming(state);
    s.Reset();
    allocations += heap.Allocations();
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["per"] = n;
}

void BaselineReset(benchmark::State& state, int n, int w = 1) {
  ColouringScene& s = SceneFor(n, w);
  HandColouring hand;
  const std::vector<int> r = Values(s.red), g = Values(s.green), b = Values(s.blue), t = Values(s.t);
  long allocations = 0;
  AllocationCounter::Window heap;
  for (auto _ : state) {
    BenchRegistry::PauseTiming(state);
    // Needed in every pass: a reset leaves the index empty, and a second one would find no object
    // to redraw.
    hand.Set(s, r, g, b, t);
    heap.Restart();
    BenchRegistry::ResumeTiming(state);
    hand.Reset();
    allocations += heap.Allocations();
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["per"] = n;
}

}  // namespace

void BenchRegistry::RegisterColouring() {
  for (int n : {1000, 100000, 1000000}) {
    const std::string size = "/N=" + std::to_string(n);
    // One iteration handles all N objects, hence PerBatch; the "per" counter carries N for working
    // out the cost of one object. Setting and resetting the same size follow each other, so the
    // four bodies share one scene.
    Pair(
        "set_colouring" + size, [n](benchmark::State& st) { ModuleSet(st, n); },
        [n](benchmark::State& st) { BaselineSet(st, n); }, 0.3, BenchRegistry::Shape::PerBatch);
    Pair(
        "reset_colouring" + size, [n](benchmark::State& st) { ModuleReset(st, n); },
        [n](benchmark::State& st) { BaselineReset(st, n); }, 0.3, BenchRegistry::Shape::PerBatch);
  }
  // A colouring of 10 objects in the window registered last of W (half of
  // the others closed while registered), per object: the cost must not
  // depend on W.
  for (int w : {1, 10, 1000, 10000}) {
    // W=10 means nine other windows, of which five stay open and four are closed.
    const std::string windows = "/W=" + std::to_string(w);
    Pair(
        "set_colouring_in_windows" + windows, [w](benchmark::State& st) { ModuleSet(st, 10, w); },
        [w](benchmark::State& st) { BaselineSet(st, 10, w); }, 0.3, BenchRegistry::Shape::PerBatch);
    Pair(
        "reset_colouring_in_windows" + windows, [w](benchmark::State& st) { ModuleReset(st, 10, w); },
        [w](benchmark::State& st) { BaselineReset(st, 10, w); }, 0.3, BenchRegistry::Shape::PerBatch);
  }
}
