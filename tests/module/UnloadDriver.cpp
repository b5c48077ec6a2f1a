// A library that uses the module as another module would: linked against it,
// so that loading the library loads the module and unloading it lets the
// module go too. One call plays a colouring of one window, start to end,
// and leaves nothing of its own in the host: what it adds to the dictionary
// it takes out again, since this library itself is unloaded afterwards.
#include <cstring>

#include "VEKApplicationFrame.h"
#include "VEKAuthoringCompassTreeUpdateAdapter.h"
#include "VEKCompassInTreeEnabler.h"
#include "VEKHostComponents.h"
#include "VEKHostTesting.h"
#include "VEKIGraphContainerAccess.h"
#include "VEKNavigationTree.h"
#include "VEKPLMServices.h"

#if defined(_WIN32)
#define VEK_DRIVER_API __declspec(dllexport)
#else
#define VEK_DRIVER_API __attribute__((visibility("default")))
#endif

// What a document window implements: its tree's containers.
class DriverContainerAccess : public VEKIGraphContainerAccess {
  VEK_DECLARE_METACLASS(DriverContainerAccess)
public:
  HRESULT GetContainers(VEKListValVEKBaseUnknown_var& containers) override {
    const auto* window = static_cast<const VEKFrmWindow*>(GetImpl(0));
    for (int i = 1; i <= VEKHostTesting::NavigContainers(window).Size(); ++i)
      containers.Append(VEKHostTesting::NavigContainers(window)[i]);
    return S_OK;
  }
};
VEK_DEFINE_CLASS_METACLASS(DriverContainerAccess, VEKIGraphContainerAccess, "UnloadDriver")

namespace {

void CopyText(const char* text, char* out, std::size_t size) {
  if (!out || size == 0) return;
  std::strncpy(out, text ? text : "", size - 1);
  out[size - 1] = '\0';
}

}  // namespace

// Registers a window, colours one component (255, 165, 0), draws its node,
// takes the colouring off and unregisters the window. The node's colour icon
// and secondary icon while coloured, and its icon after the reset, come back
// in icon, secondary and after. 0 when every call succeeded.
extern "C" VEK_DRIVER_API int VEKPlayUnloadCycle(char* icon, char* secondary, char* after, std::size_t size) {
  VEKDictionary::AddExtension("VEKFrmWindow", IID_VEKIGraphContainerAccess, [] { return new DriverContainerAccess; });
  VEKDictionary::AddExtension("VEKFrmWindow", IID_VEKIPLMCompassTreeUpdate,
                              [] { return new VEKAuthoringCompassTreeUpdateAdapter; });
  VEKHostTesting::RegisterPixmapName("I_Part");  // an image the tree can show
  int failures = 0;
  {
    auto* window = new VEKFrmWindow("W");
    const VEKBaseUnknown_var windowHeld = VEKBaseUnknown_var::Adopt(window);
    const VEKBaseUnknown_var container = VEKBaseUnknown_var::Adopt(new VEKNavigContainer("W"));
    VEKHostTesting::AddNavigContainer(window, container.GetPointer());
    const VEKBaseUnknown_var part = VEKBaseUnknown_var::Adopt(new VEKPLMComponent("part", nullptr, true));
    auto* node = new VEKGraphNode(container.GetPointer(), part.GetPointer(), "I_Part");
    const VEKBaseUnknown_var nodeHeld = VEKBaseUnknown_var::Adopt(node);

    VEKCompassInTreeEnabler::RegisterWindow(window);
    void* out = nullptr;
    if (window->QueryInterface(IID_VEKIPLMCompassTreeUpdate, &out) < 0 || !out) {
      ++failures;
    } else {
      auto* adapter = static_cast<VEKIPLMCompassTreeUpdate*>(out);
      VEKListPtrVEKBaseUnknown objects;
      objects.Append(part.GetPointer());
      VEKRawCollint red, green, blue, transparency;
      red.Append(255);
      green.Append(165);
      blue.Append(0);
      transparency.Append(0);
      if (adapter->SetTreeRGBTForQuadrant(&objects, red, green, blue, transparency) != 0) ++failures;
      VEKCompassInTreeEnabler::NodeIconDisplay(part.GetPointer(), node, "I_Part");
      CopyText(node->GetNodePixmap(), icon, size);
      CopyText(node->GetNodeSecondaryPixmap(), secondary, size);
      if (adapter->ResetTreeRGBTForQuadrant() != 0) ++failures;
      VEKCompassInTreeEnabler::NodeIconDisplay(part.GetPointer(), node, "I_Part");
      CopyText(node->GetNodePixmap(), after, size);
      adapter->Release();
    }
    VEKCompassInTreeEnabler::UnregisterWindow(window);
  }
  VEKDictionary::RemoveExtension("VEKFrmWindow", IID_VEKIGraphContainerAccess);
  VEKDictionary::RemoveExtension("VEKFrmWindow", IID_VEKIPLMCompassTreeUpdate);
  return failures;
}
