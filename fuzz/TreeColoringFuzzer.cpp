// Sequences of the compass colouring's entry points (register, unregister,
// set, reset, node display, host exit) over three windows, four containers,
// five colourable objects and eight tree nodes, checked after every step
// against a model of what the registry, its records, the counts, the flag,
// the redraw requests and the node icons must be. At the end everything is
// unregistered and released, and no component may be left alive.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ColorIconEntry.h"
#include "ColorPalette.h"
#include "ColoringModel.h"
#include "FuzzCheck.h"
#include "FuzzContainerAccess.h"
#include "PaletteModel.h"
#include "VEKApplicationFrame.h"
#include "VEKAuthoringCompassTreeUpdateAdapter.h"
#include "VEKCompassInTreeEnabler.h"
#include "VEKCompassInTreeManager.h"
#include "VEKCompassTreeTesting.h"
#include "VEKHostTesting.h"
#include "VEKNavigationTree.h"
#include "VEKPLMServices.h"
#include "WindowColoringRecord.h"

namespace {

constexpr int kWindows = 3;
constexpr int kContainers = 4;
constexpr int kObjects = 5;  // four components and a second interface pointer of the first
constexpr int kNodes = 8;
constexpr int kMaxSteps = 48;
constexpr int kMaxList = 6;
constexpr int kMaxValues = 7;

// Which containers each window's tree shows; container 2 is in two trees.
const std::vector<int> kWindowContainers[kWindows] = {{0, 2}, {1, 2}, {3}};
// Tree nodes: container (-1: none, -2: a component that is no container) and object.
struct NodeSpec {
  int container;
  int object;
  const char* icon;
};
constexpr NodeSpec kNodeSpecs[kNodes] = {{0, 0, "I_Part"}, {0, 1, "I_Part"},  {1, 2, "I_Other"}, {2, 3, "I_Part"},
                                         {3, 0, "I_Part"}, {2, 1, "I_Other"}, {-2, 1, "I_Part"}, {-1, 0, "I_Part"}};

// The host side: everything is made anew for each input and held here.
struct World {
  VEKFrmWindow* windows[kWindows]{};
  VEKNavigContainer* containers[kContainers]{};
  VEKPLMComponent* components[4]{};
  VEKBaseUnknown* objects[kObjects]{};  // components[0..3], then a redraw tear-off of components[0]
  VEKGraphNode* nodes[kNodes]{};
  std::vector<VEKBaseUnknown_var> held;

  template <class T>
  T* Hold(T* object) {
    held.push_back(VEKBaseUnknown_var::Adopt(object));
    return object;
  }
  void Build() {
    for (int c = 0; c < kContainers; ++c) containers[c] = Hold(new VEKNavigContainer("c"));
    for (int w = 0; w < kWindows; ++w) {
      windows[w] = Hold(new VEKFrmWindow("w"));
      for (int c : kWindowContainers[w]) VEKHostTesting::AddNavigContainer(windows[w], containers[c]);
    }
    for (int o = 0; o < 4; ++o) objects[o] = components[o] = Hold(new VEKPLMComponent("o", nullptr, o != 2));
    void* tearOff = nullptr;
    components[0]->QueryInterface(IID_VEKIRedrawEvent, &tearOff);
    objects[4] = Hold(static_cast<VEKBaseUnknown*>(tearOff));
    for (int n = 0; n < kNodes; ++n) {
      const NodeSpec& s = kNodeSpecs[n];
      VEKBaseUnknown* container = s.container >= 0 ? containers[s.container] : s.container == -2 ? objects[1] : nullptr;
      nodes[n] = Hold(new VEKGraphNode(container, objects[s.object], s.icon));
    }
  }
  int ObjectIndex(const VEKBaseUnknown* object) const {  // by identity, -1 for none
    for (int o = 0; o < kObjects; ++o)
      if (object && objects[o]->GetImpl(0) == object->GetImpl(0)) return o == 4 ? 0 : o;
    return -1;
  }
};

// The model's identities: windows 0..2 (kNull: the null window), objects by
// identity (the tear-off is object 0, the container used as an object 4),
// containers 0..3 (kNonContainer: a node whose container is a component).
constexpr int kNonContainer = 100;

// ---------------------------------------------------------------------------
// The fuzzer's driver: decodes the input into steps, runs each against the
// module and the model, and checks that they agree.
class Run {
public:
  explicit Run(FuzzedDataProvider& in) : in_(in) {}

  // True when the clean-up emptied the registry.
  bool Play() {
    world_.Build();
    for (int w = 0; w < kWindows; ++w)
      if (in_.ConsumeBool()) Refuse(w);
    for (int step = 0; step < kMaxSteps && in_.remaining_bytes() > 0; ++step) {
      Step();
      CheckState();
    }
    return CleanUp();
  }

private:
  int PickWindowOrNull() {  // -1 for the null window
    return in_.ConsumeIntegralInRange<int>(-1, kWindows - 1);
  }
  VEKFrmWindow* WindowPtr(int w) const { return w < 0 ? nullptr : world_.windows[w]; }
  VEKBaseUnknown* PickObjectOrNull() {  // a colourable object, a container, or null
    int pick = in_.ConsumeIntegralInRange<int>(0, kObjects + 1);
    if (pick < kObjects) return world_.objects[pick];
    return pick == kObjects ? static_cast<VEKBaseUnknown*>(world_.containers[0]) : nullptr;
  }
  int PickValue() {
    switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        return in_.ConsumeIntegral<int>();
      case 1:
        return in_.ConsumeIntegralInRange<int>(-40, 300);
      default:
        return in_.ConsumeIntegralInRange<int>(0, 255);
    }
  }
  VEKRawCollint PickValues(std::vector<int>& copy) {
    VEKRawCollint values;
    int n = in_.ConsumeIntegralInRange<int>(0, kMaxValues);
    for (int i = 0; i < n; ++i) {
      copy.push_back(PickValue());
      values.Append(copy.back());
    }
    return values;
  }
  void Refuse(int w) {
    refusesAccess_[w] = !refusesAccess_[w];
    if (refusesAccess_[w])
      VEKHostTesting::RefuseInterface(world_.windows[w], IID_VEKIGraphContainerAccess);
    else
      VEKHostTesting::AnswerInterface(world_.windows[w], IID_VEKIGraphContainerAccess);
  }

  void Step() {
    switch (in_.ConsumeIntegralInRange<int>(0, 9)) {
      case 0:
        Register(PickWindowOrNull());
        break;
      case 1:
        Unregister(PickWindowOrNull());
        break;
      case 2:
        Set(in_.ConsumeIntegralInRange<int>(0, kWindows - 1));
        break;
      case 3:
        Set(-1);
        break;  // through a transient manager, for the null window address
      case 4:
        AdapterReset(in_.ConsumeIntegralInRange<int>(0, kWindows - 1));
        break;
      case 5:
        ManagerReset(PickWindowOrNull(), in_.ConsumeBool());
        break;
      case 6:
        Display(false);
        break;
      case 7:
        Display(true);
        break;
      case 8:
        Refuse(in_.ConsumeIntegralInRange<int>(0, kWindows - 1));
        break;
      default:
        HostExit();
        break;
    }
  }

  void Register(int w) {
    VEKCompassInTreeEnabler::RegisterWindow(WindowPtr(w));
    model_.Register(w);
  }

  void Unregister(int w) {
    VEKCompassInTreeEnabler::UnregisterWindow(WindowPtr(w));
    model_.Unregister(w);
  }

  void Set(int w) {
    bool nullList = in_.ConsumeIntegralInRange<int>(0, 7) == 0;
    VEKListPtrVEKBaseUnknown list;
    std::vector<VEKBaseUnknown*> listed;
    int n = nullList ? 0 : in_.ConsumeIntegralInRange<int>(0, kMaxList);
    for (int i = 0; i < n; ++i) {
      listed.push_back(PickObjectOrNull());
      list.Append(listed.back());
    }
    std::vector<int> r, g, b, t;
    VEKRawCollint red = PickValues(r), green = PickValues(g), blue = PickValues(b), transparency = PickValues(t);

    if (w >= 0) {
      void* out = nullptr;
      VEK_FUZZ_CHECK(world_.windows[w]->QueryInterface(IID_VEKIPLMCompassTreeUpdate, &out) >= 0 && out, "adapter");
      auto* adapter = static_cast<VEKIPLMCompassTreeUpdate*>(out);
      long result = adapter->SetTreeRGBTForQuadrant(nullList ? nullptr : &list, red, green, blue, transparency);
      adapter->Release();
      VEK_FUZZ_CHECK(result == 0, "SetTreeRGBTForQuadrant gave %ld", result);
    } else {
      VEKCompassInTreeManager transient;
      transient.SetWindowColors(nullptr, &list, red, green, blue, transparency);
    }

    std::vector<int> ids;
    for (VEKBaseUnknown* p : listed) ids.push_back(ObjectOrContainer(p));
    std::vector<int> handedOut = w >= 0 ? kWindowContainers[w] : std::vector<int>{};
    CountRedraws(
        model_.Set(w, w >= 0 && refusesAccess_[w] ? nullptr : &handedOut, nullList ? nullptr : &ids, r, g, b, t));
  }
  // Identity of a listed pointer in the model: 0..3, 4 for the container, kNull for null.
  int ObjectOrContainer(VEKBaseUnknown* p) const {
    if (!p) return vek_model::kNull;
    if (p == world_.containers[0]) return 4;
    return world_.ObjectIndex(p);
  }
  // Components 0, 1 and 3 answer VEKIRedrawEvent; 2 and the container do not.
  void CountRedraws(const std::vector<int>& asked) {
    for (int object : asked)
      if (object < 4 && object != 2) ++redraws_[object];
  }

  void AdapterReset(int w) {
    void* out = nullptr;
    VEK_FUZZ_CHECK(world_.windows[w]->QueryInterface(IID_VEKIPLMCompassTreeUpdate, &out) >= 0 && out, "adapter");
    auto* adapter = static_cast<VEKIPLMCompassTreeUpdate*>(out);
    long result = adapter->ResetTreeRGBTForQuadrant();
    adapter->Release();
    VEK_FUZZ_CHECK(result == 0, "ResetTreeRGBTForQuadrant gave %ld", result);
    CountRedraws(model_.Reset(w));
  }

  // A transient manager clears the flag as the adapter's does.
  void ManagerReset(int w, bool redraw) {
    {
      VEKCompassInTreeManager transient;
      transient.ResetWindowColors(WindowPtr(w), redraw);
    }
    std::vector<int> asked = model_.Reset(w);
    if (redraw) CountRedraws(asked);
  }

  // The host draws a node: NodeIconDisplay2 with a list of candidates, or
  // NodeIconDisplay with one. The node object may be no tree node at all.
  void Display(bool single) {
    int pick = in_.ConsumeIntegralInRange<int>(0, kNodes + 1);
    VEKBaseUnknown* nodeObject = pick < kNodes ? world_.nodes[pick] : pick == kNodes ? world_.objects[0] : nullptr;
    VEKGraphNode* node = pick < kNodes ? world_.nodes[pick] : nullptr;
    std::vector<VEKBaseUnknown*> candidates;
    VEKListValVEKBaseUnknown_var list;
    int n = single ? 1 : in_.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < n; ++i) {
      candidates.push_back(PickObjectOrNull());
      list.Append(VEKBaseUnknown_var(candidates.back()));
    }
    const VEKUnicodeString icon(pick < kNodes ? kNodeSpecs[pick].icon : "I_Part");
    std::size_t before = node ? VEKHostTesting::Calls(node).size() : 0;
    if (single)
      VEKCompassInTreeEnabler::NodeIconDisplay(candidates[0], nodeObject, icon);
    else
      VEKCompassInTreeEnabler::NodeIconDisplay2(list, nodeObject, icon);
    if (!node) return;

    std::vector<std::string> calls(VEKHostTesting::Calls(node).begin() + static_cast<std::ptrdiff_t>(before),
                                   VEKHostTesting::Calls(node).end());
    std::vector<std::string> expected;
    if (!(single && !candidates[0])) expected = ExpectedCalls(pick, candidates, icon.Str());
    VEK_FUZZ_CHECK(calls == expected, "node %d: %zu calls, %zu expected (first: %s / %s)", pick, calls.size(),
                   expected.size(), calls.empty() ? "-" : calls.back().c_str(),
                   expected.empty() ? "-" : expected.back().c_str());
  }

  std::vector<std::string> ExpectedCalls(int node, const std::vector<VEKBaseUnknown*>& candidates,
                                         const std::string& icon) {
    std::vector<std::string> calls{"ResetNodePixmaps"};
    std::vector<int> ids;
    for (VEKBaseUnknown* c : candidates) ids.push_back(ObjectOrContainer(c));
    int container = kNodeSpecs[node].container;
    container = container == -1 ? vek_model::kNull : container == -2 ? kNonContainer : container;
    if (std::optional<std::string> name = model_.ColorIcon(container, ids)) {
      calls.push_back("SetNodePixmap(" + *name + ")");
      calls.push_back("SetNodeSecondaryPixmap(" + std::string(VEKGraphNode::isPixmapNameValid(icon.c_str())) +
                      ",0,0,1)");
      return calls;
    }
    calls.push_back("SetNodePixmap(" + icon + ")");
    return calls;
  }

  // The host closes its windows and exits.
  void HostExit() {
    while (!model_.Records().empty() && model_.Manager()) Unregister(model_.Records().begin()->second.window);
    VEKHostTesting::ExitHost();
  }

  // -------------------------------------------------------------------------
  void CheckState() {
    VEK_FUZZ_CHECK((g_pCompassInTreeManager != nullptr) == model_.Manager(), "manager");
    VEK_FUZZ_CHECK(g_iRegisteredWindowCount == model_.Registered(), "registered %d, model %d", g_iRegisteredWindowCount,
                   model_.Registered());
    VEK_FUZZ_CHECK(g_iActivationCount == model_.Activations(), "activations %d, model %d", g_iActivationCount,
                   model_.Activations());
    VEK_FUZZ_CHECK((g_bIsOneQuadrantActivated != 0) == model_.Flag(), "flag %d, model %d", g_bIsOneQuadrantActivated,
                   model_.Flag());
    VEK_FUZZ_CHECK(ColorPalette.Size() == (model_.PaletteBuilt() ? 54 : 0), "palette size %d", ColorPalette.Size());
    const auto& records = model_.Records();
    VEK_FUZZ_CHECK(g_WindowRegistry.Size() == static_cast<int>(records.size()), "registry size %d, model %zu",
                   g_WindowRegistry.Size(), records.size());
    int position = 0;
    for (const auto& [registration, record] : records) CheckRecord(++position, record);
    for (int o = 0; o < 4; ++o)
      VEK_FUZZ_CHECK(VEKHostTesting::RedrawCount(world_.components[o]) == redraws_[o],
                     "object %d redrawn %d times, model %d", o, VEKHostTesting::RedrawCount(world_.components[o]),
                     redraws_[o]);
  }

  static std::vector<int> Values(const VEKRawCollint& list) {
    std::vector<int> values;
    for (int i = 1; i <= list.Size(); ++i) values.push_back(list[i]);
    return values;
  }

  void CheckRecord(int position, const vek_model::ColoringModel::Record& m) {
    const auto* record = static_cast<const WindowColoringRecord*>(g_WindowRegistry[position]);
    VEK_FUZZ_CHECK(record, "null record at %d", position);
    VEK_FUZZ_CHECK(record->window == WindowPtr(m.window), "record %d of another window", position);
    VEK_FUZZ_CHECK(record->isActive == m.active, "record %d active %d", position, record->isActive);
    int containers = static_cast<int>(m.containers.size());
    VEK_FUZZ_CHECK(record->containers.Size() == containers, "record %d holds %d containers", position,
                   record->containers.Size());
    if (!record->isActive) {
      VEK_FUZZ_CHECK(record->red.Size() == 0 && record->green.Size() == 0 && record->blue.Size() == 0 &&
                         record->transparency.Size() == 0,
                     "inactive record %d keeps values", position);
      VEK_FUZZ_CHECK(record->iconNameCache.Size() == 0, "inactive record %d keeps its cache", position);
      VEK_FUZZ_CHECK(record->objectIndex == nullptr, "inactive record %d keeps an index", position);
      return;
    }
    VEK_FUZZ_CHECK(record->objectIndex, "active record %d without an index", position);
    VEK_FUZZ_CHECK(record->objectIndex->Size() == static_cast<int>(m.index.size()), "record %d indexes %d, model %zu",
                   position, record->objectIndex->Size(), m.index.size());
    VEK_FUZZ_CHECK(Values(record->red) == m.red && Values(record->green) == m.green && Values(record->blue) == m.blue &&
                       Values(record->transparency) == m.transparency,
                   "record %d values differ", position);
    for (int i = 1; i <= record->iconNameCache.Size(); ++i) {
      const auto* entry = static_cast<const ColorIconEntry*>(record->iconNameCache[i]);
      VEK_FUZZ_CHECK(entry, "empty cache slot without an allocation failure");
      VEK_FUZZ_CHECK(entry->iconName.Str() == vek_model::NearestIconName(entry->r, entry->g, entry->b),
                     "cached name %s", entry->iconName.Str().c_str());
      for (int j = 1; j < i; ++j) {
        const auto* earlier = static_cast<const ColorIconEntry*>(record->iconNameCache[j]);
        VEK_FUZZ_CHECK(earlier->r != entry->r || earlier->g != entry->g || earlier->b != entry->b,
                       "colour cached twice");
      }
    }
  }

  // Unregisters every record's window while there is a manager. Unbalanced
  // calls can leave records without one, which then stay (as documented)
  // until the module state is put back; otherwise the registry ends empty
  // and the manager gone.
  bool CleanUp() {
    while (!model_.Records().empty() && model_.Manager()) {
      Unregister(model_.Records().begin()->second.window);
      CheckState();
    }
    if (!model_.Records().empty()) return false;
    // The activation count (and so the flag) may stay above 0: a window set
    // twice counts twice and is taken off once.
    while (model_.Manager()) Unregister(-1);
    CheckState();
    return true;
  }

  FuzzedDataProvider& in_;
  World world_;
  vek_model::ColoringModel model_;
  bool refusesAccess_[kWindows]{};
  int redraws_[4]{};
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VEKDictionary::AddExtension("VEKFrmWindow", IID_VEKIGraphContainerAccess, FuzzContainerAccess::Make);
  VEKDictionary::AddExtension("VEKFrmWindow", IID_VEKIPLMCompassTreeUpdate,
                              [] { return static_cast<VEKBaseUnknown*>(new VEKAuthoringCompassTreeUpdateAdapter); });
  VEKHostTesting::RegisterPixmapName("I_Part");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  VEKHostTesting::ResetFrame();
  VEKCompassTreeTesting::ResetModuleState();
  const long live = VEKHostTesting::LiveComponents();
  bool complete = false;
  {
    FuzzedDataProvider in(data, size);
    Run run(in);
    complete = run.Play();
  }  // the host's objects are released here
  if (complete)
    VEK_FUZZ_CHECK(VEKHostTesting::LiveComponents() == live, "%ld components left alive after unregistering all",
                   VEKHostTesting::LiveComponents() - live);
  // Frees what records left without a manager still hold.
  VEKCompassTreeTesting::ResetModuleState();
  VEKHostTesting::ResetFrame();
  VEK_FUZZ_CHECK(VEKHostTesting::LiveComponents() == live, "%ld components left alive",
                 VEKHostTesting::LiveComponents() - live);
  VEKCompassTreeTesting::ResetModuleState();
  VEK_FUZZ_CHECK_NO_HOST_FAULT();
  return 0;
}
