/*
 * Supplies the tree node and the container access that the benchmarks give to the module, and
 * builds the windows, objects and orders their scenes consist of. A scene calls ResetAll first,
 * because that registers the extension through which a window answers for its tree-update adapter,
 * and then makes its windows. RegisterOtherWindows builds on MakeWindow and MakeComponents and
 * asks each window for that adapter to set a colouring of one object.
 */
#include "BenchHost.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "LockCacheState.h"
#include "LockCacheTesting.h"
#include "VEKAuthoringCompassTreeUpdateAdapter.h"
#include "VEKCompassInTreeEnabler.h"
#include "VEKCompassTreeTesting.h"
#include "VEKHostTesting.h"

VEK_DEFINE_CLASS_METACLASS(BenchNode, VEKIGraphNode, "Bench")
VEK_DEFINE_CLASS_METACLASS(BenchContainerAccess, VEKIGraphContainerAccess, "Bench")

BenchNode::BenchNode(VEKBaseUnknown* container, VEKBaseUnknown* object) : container_(container), object_(object) {}

VEKBaseUnknown* BenchNode::GetNodeContainer() {
  VEKBaseUnknown* c = container_.GetPointer();
  // The caller gets a reference of its own and has to release it, whereas GetNodeObject hands out
  // the plain pointer without one.
  if (c) c->AddRef();
  return c;
}

HRESULT BenchNode::SetNodePixmap(const VEKUnicodeString& iconName) {
  pixmap_ = iconName;
  return S_OK;
}

HRESULT BenchNode::SetNodeSecondaryPixmap(const VEKUnicodeString& iconName, int, int, int) {
  secondary_ = iconName;
  return S_OK;
}

HRESULT BenchNode::ResetNodePixmaps() {
  pixmap_ = "";
  secondary_ = "";
  return S_OK;
}

HRESULT BenchContainerAccess::GetContainers(VEKListValVEKBaseUnknown_var& containers) {
  const auto* window = static_cast<const VEKFrmWindow*>(GetImpl(0));
  const VEKListValVEKBaseUnknown_var& held = VEKHostTesting::NavigContainers(window);
  // These lists count from 1. The containers are appended, so whatever the caller's list already
  // holds stays in it.
  for (int i = 1; i <= held.Size(); ++i) containers.Append(held[i]);
  return S_OK;
}

void BenchHost::ResetAll() {
  VEKHostTesting::ResetFrame();
  VEKCompassTreeTesting::ResetModuleState();
  ResetLockCacheForTesting();
  VEKDictionary::AddExtension("VEKFrmWindow", IID_VEKIGraphContainerAccess, [] { return new BenchContainerAccess; });
  VEKDictionary::AddExtension("VEKFrmWindow", IID_VEKIPLMCompassTreeUpdate,
                              [] { return new VEKAuthoringCompassTreeUpdateAdapter; });
  VEKHostTesting::RegisterPixmapName(kDefaultIcon);
}

BenchHost::Window BenchHost::MakeWindow(const char* name) {
  Window w;
  auto* window = new VEKFrmWindow(name);
  w.window = VEKBaseUnknown_var::Adopt(window);
  w.container = VEKBaseUnknown_var::Adopt(new VEKNavigContainer(name));
  VEKHostTesting::AddNavigContainer(window, w.container.GetPointer());
  VEKCompassInTreeEnabler::RegisterWindow(window);
  return w;
}

BenchHost::OtherWindows BenchHost::RegisterOtherWindows(int count) {
  OtherWindows others;
  others.objects = MakeComponents(count, false, "");
  for (int i = 0; i < count; ++i) {
    Window w = MakeWindow("other");
    VEKListPtrVEKBaseUnknown list;
    list.Append(others.objects[static_cast<std::size_t>(i)].GetPointer());
    VEKRawCollint r, g, b, t;
    // Red stays within 0 to 255: window 255 colours its object with 255, window 256 starts again
    // at 0.
    r.Append(i % 256);
    g.Append(0);
    b.Append(0);
    t.Append(0);
    void* out = nullptr;
    w.Get()->QueryInterface(IID_VEKIPLMCompassTreeUpdate, &out);
    auto* adapter = static_cast<VEKIPLMCompassTreeUpdate*>(out);
    adapter->SetTreeRGBTForQuadrant(&list, r, g, b, t);
    adapter->Release();
    // Of 5 windows, 0, 2 and 4 are kept; for 1 and 3 the references in w end with this pass. The
    // coloured objects are held for all five.
    if (i % 2 == 0) others.open.push_back(w);  // the others close: the record keeps their container
  }
  return others;
}

std::vector<int> BenchHost::Shuffled(int n, std::uint32_t seed) {
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::mt19937 rng(seed);
  // The same seed gives the same order on every call of one build, so repeated runs visit the
  // objects alike. Another standard library may shuffle differently.
  std::shuffle(order.begin(), order.end(), rng);
  return order;
}

std::vector<VEKBaseUnknown_var> BenchHost::MakeComponents(int n, bool withIdentity, const char* prefix) {
  std::vector<VEKBaseUnknown_var> components;
  components.reserve(static_cast<std::size_t>(n));
  std::string id;
  for (int i = 0; i < n; ++i) {
    VEKPLMIdentificator* identity = nullptr;
    if (withIdentity) {
      // Prefix "held-" gives held-0, held-1 and so on; sets made with different prefixes such as
      // "held-" and "other-" share no identity.
      id = std::string(prefix) + std::to_string(i);
      identity = new VEKPLMIdentificator(id.c_str());
    }
    components.push_back(VEKBaseUnknown_var::Adopt(new VEKPLMComponent("c", identity, false)));
    if (identity) identity->Release();
  }
  return components;
}
