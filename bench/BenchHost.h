// The host side of the benchmarks: a tree node that keeps its icon names as
// an application's node would (the stand-in's VEKGraphNode also logs every
// call, which allocates), a window's container access, and the scenes'
// common pieces.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "VEKApplicationFrame.h"
#include "VEKCollections.h"
#include "VEKIGraphContainerAccess.h"
#include "VEKNavigationTree.h"
#include "VEKObjectModel.h"
#include "VEKPLMServices.h"
#include "VEKStrings.h"

class BenchNode : public VEKIGraphNode {
  VEK_DECLARE_METACLASS(BenchNode)
public:
  BenchNode(VEKBaseUnknown* container, VEKBaseUnknown* object);
  VEKBaseUnknown* GetNodeContainer() override;
  VEKBaseUnknown* GetNodeObject() override { return object_.GetPointer(); }
  HRESULT SetNodePixmap(const VEKUnicodeString& iconName) override;
  VEKUnicodeString GetNodePixmap() const override { return pixmap_; }
  HRESULT SetNodeSecondaryPixmap(const VEKUnicodeString& iconName, int a, int b, int c) override;
  VEKUnicodeString GetNodeSecondaryPixmap() const override { return secondary_; }
  HRESULT ResetNodePixmaps() override;

  const VEKUnicodeString& Pixmap() const { return pixmap_; }

private:
  VEKBaseUnknown_var container_;
  VEKBaseUnknown_var object_;
  VEKUnicodeString pixmap_;
  VEKUnicodeString secondary_;
};

class BenchContainerAccess : public VEKIGraphContainerAccess {
  VEK_DECLARE_METACLASS(BenchContainerAccess)
public:
  HRESULT GetContainers(VEKListValVEKBaseUnknown_var& containers) override;
};

namespace BenchHost {

// A default icon of realistic length (longer than a short-string buffer).
inline const char* const kDefaultIcon = "I_PLMProductOccurrence";

// Puts host and module back as at load and registers the extensions a
// document window has: container access and the compass tree-update adapter.
void ResetAll();

// A registered window with one navigation container.
struct Window {
  VEKBaseUnknown_var window;
  VEKBaseUnknown_var container;
  VEKFrmWindow* Get() const { return static_cast<VEKFrmWindow*>(window.GetPointer()); }
};
Window MakeWindow(const char* name);

// Windows registered before a scene's own, each with a container and a
// colouring of one object of its own, every second one closed while still
// registered (its record stays, as a host that never unregisters it leaves
// it). Holds what the open ones need.
struct OtherWindows {
  std::vector<Window> open;
  std::vector<VEKBaseUnknown_var> objects;
};
OtherWindows RegisterOtherWindows(int count);

// Colour number k of a run of distinct exact colours.
inline void NthColour(int k, int& r, int& g, int& b) {
  r = k % 256;
  g = (k / 256) % 256;
  b = k / 65536;
}

// A fixed-seed permutation of 0..n-1.
std::vector<int> Shuffled(int n, std::uint32_t seed = 12345);

// Components by the million: made in one go and held.
std::vector<VEKBaseUnknown_var> MakeComponents(int n, bool withIdentity, const char* prefix);

}  // namespace BenchHost
