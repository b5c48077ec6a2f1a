// Node display: a coloured node whose icon name is cached, for N coloured
// objects and D distinct exact colours; a node whose object is not coloured;
// no colouring active. Each beside a hand-written display doing the least
// work for the same icons.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "AllocationCounter.h"
#include "BenchHost.h"
#include "BenchRegistry.h"
#include "VEKCompassInTreeEnabler.h"

namespace {

std::uint64_t ColourKey(int r, int g, int b) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(r)) << 40) ^
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(g)) << 20) ^ static_cast<std::uint32_t>(b);
}

// N objects of one window (registered after W - 1 others), coloured with D distinct colours (object i gets
// colour i mod D) when coloured; one node an object, drawn in a fixed random
// order, each drawn once before timing so that every colour is cached.
struct DisplayScene {
  enum Kind { Coloured, NotColoured, NoColouring };
  Kind kind;
  int n;
  int d;
  int w;  // registered windows, this one last
  BenchHost::OtherWindows others;
  BenchHost::Window window;
  std::vector<VEKBaseUnknown_var> objects;
  std::vector<VEKBaseUnknown_var> nodes;
  std::vector<VEKListValVEKBaseUnknown_var> candidates;
  std::vector<int> order;
  VEKUnicodeString defaultIcon{BenchHost::kDefaultIcon};
  // The hand-written display's own state.
  std::unordered_map<const void*, int> positions;
  std::vector<int> red, green, blue;
  std::unordered_map<std::uint64_t, VEKUnicodeString> names;

  DisplayScene(Kind k, int objectCount, int colours, int windows);
  ~DisplayScene() {
    candidates.clear();
    nodes.clear();
    objects.clear();
    others = {};
    BenchHost::ResetAll();
  }
  BenchNode* Node(std::size_t i) const { return static_cast<BenchNode*>(nodes[i].GetPointer()); }
};

DisplayScene::DisplayScene(Kind k, int objectCount, int colours, int windows)
    : kind(k), n(objectCount), d(colours), w(windows) {
  BenchHost::ResetAll();
  others = BenchHost::RegisterOtherWindows(w - 1);
  window = BenchHost::MakeWindow("W");
  objects = BenchHost::MakeComponents(n, false, "");
  VEKListPtrVEKBaseUnknown list;
  VEKRawCollint r, g, b, t;
  for (int i = 0; i < n; ++i) {
    int cr, cg, cb;
    BenchHost::NthColour(i % d, cr, cg, cb);
    list.Append(objects[static_cast<std::size_t>(i)].GetPointer());
    r.Append(cr);
    g.Append(cg);
    b.Append(cb);
    t.Append(0);
    red.push_back(cr);
    green.push_back(cg);
    blue.push_back(cb);
    positions.emplace(objects[static_cast<std::size_t>(i)]->GetImpl(0), i);
  }
  if (kind != NoColouring) {
    void* out = nullptr;
    window.Get()->QueryInterface(IID_VEKIPLMCompassTreeUpdate, &out);
    auto* adapter = static_cast<VEKIPLMCompassTreeUpdate*>(out);
    adapter->SetTreeRGBTForQuadrant(&list, r, g, b, t);
    adapter->Release();
  }
  // The nodes drawn: of the coloured objects, or of as many others.
  std::vector<VEKBaseUnknown_var> drawn = kind == NotColoured ? BenchHost::MakeComponents(n, false, "") : objects;
  nodes.reserve(drawn.size());
  candidates.resize(drawn.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    nodes.push_back(VEKBaseUnknown_var::Adopt(new BenchNode(window.container.GetPointer(), drawn[i].GetPointer())));
    candidates[i].Append(drawn[i]);
  }
  if (kind == NotColoured) objects.insert(objects.end(), drawn.begin(), drawn.end());
  order = BenchHost::Shuffled(static_cast<int>(nodes.size()));
  for (std::size_t i = 0; i < nodes.size(); ++i)
    VEKCompassInTreeEnabler::NodeIconDisplay2(candidates[i], Node(i), defaultIcon);
  for (int c = 0; c < d; ++c) {
    int cr, cg, cb;
    BenchHost::NthColour(c, cr, cg, cb);
    names.emplace(ColourKey(cr, cg, cb), Node(static_cast<std::size_t>(c))->Pixmap());
  }
}

// One scene at a time: the module's case and its baseline share it.
DisplayScene& SceneFor(DisplayScene::Kind kind, int n, int d, int w) {
  static std::unique_ptr<DisplayScene> scene;
  if (!scene || scene->kind != kind || scene->n != n || scene->d != d || scene->w != w) {
    scene.reset();
    scene = std::make_unique<DisplayScene>(kind, n, d, w);
  }
  return *scene;
}

void ModuleDisplay(benchmark::State& state, DisplayScene::Kind kind, int n, int d, int w) {
  DisplayScene& s = SceneFor(kind, n, d, w);
  const std::size_t count = s.order.size();
  std::size_t k = 0;
  AllocationCounter::Window heap;
  for (auto _ : state) {
    const std::size_t i = static_cast<std::size_t>(s.order[k]);
    VEKCompassInTreeEnabler::NodeIconDisplay2(s.candidates[i], s.Node(i), s.defaultIcon);
    if (++k == count) k = 0;
  }
  AllocationCounter::Report(state, heap);
  state.counters["per"] = 1;
}

// What an application would write for the same icons: its own maps from
// object to position and from exact colour to name, and the node's calls.
void BaselineDisplay(benchmark::State& state, DisplayScene::Kind kind, int n, int d, int w) {
  DisplayScene& s = SceneFor(kind, n, d, w);
  const std::size_t count = s.order.size();
  const bool active = kind != DisplayScene::NoColouring;
  std::size_t k = 0;
  AllocationCounter::Window heap;
  for (auto _ : state) {
    const std::size_t i = static_cast<std::size_t>(s.order[k]);
    if (++k == count) k = 0;
    BenchNode* node = s.Node(i);
    node->ResetNodePixmaps();
    auto at = active ? s.positions.find(s.candidates[i][1]->GetImpl(0)) : s.positions.end();
    if (at == s.positions.end()) {
      node->SetNodePixmap(s.defaultIcon);
      continue;
    }
    const auto p = static_cast<std::size_t>(at->second);
    node->SetNodePixmap(s.names.find(ColourKey(s.red[p], s.green[p], s.blue[p]))->second);
    node->SetNodeSecondaryPixmap(s.defaultIcon, 0, 0, 1);
  }
  AllocationCounter::Report(state, heap);
  state.counters["per"] = 1;
}

void Pair(const std::string& name, DisplayScene::Kind kind, int n, int d, int w = 1) {
  BenchRegistry::Pair(
      name, [=](benchmark::State& st) { ModuleDisplay(st, kind, n, d, w); },
      [=](benchmark::State& st) { BaselineDisplay(st, kind, n, d, w); }, 0.2);
}

}  // namespace

void BenchRegistry::RegisterDisplay() {
  for (int n : {100, 10000, 1000000})
    for (int d : {1, 100, 10000, 100000})
      if (d <= n) Pair("display/N=" + std::to_string(n) + "/D=" + std::to_string(d), DisplayScene::Coloured, n, d);
  Pair("display_not_coloured/N=10000", DisplayScene::NotColoured, 10000, 100);
  Pair("display_no_colouring/N=10000", DisplayScene::NoColouring, 10000, 100);
  // The node's window registered last of W (half of the others closed while
  // registered): the cost must not depend on W.
  for (int w : {1, 10, 1000, 10000})
    Pair("display_in_windows/W=" + std::to_string(w), DisplayScene::Coloured, 100, 1, w);
}
