// The application side of the host for the colouring tests: windows that hand
// out their navigation containers through VEKIGraphContainerAccess and are
// extended by the module's tree-update adapter, coloured components, tree
// nodes. Every test starts from the module's load-time state and proves that
// every reference the module took was given back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "VEKApplicationFrame.h"
#include "VEKAuthoringCompassTreeUpdateAdapter.h"
#include "VEKCompassInTreeEnabler.h"
#include "VEKCompassInTreeManager.h"
#include "VEKCompassTreeTesting.h"
#include "VEKHostTesting.h"
#include "VEKIGraphContainerAccess.h"
#include "VEKNavigationTree.h"
#include "VEKPLMServices.h"
#include "WindowColoringRecord.h"

// What a document window of the application implements: its tree's containers.
class TestGraphContainerAccess : public VEKIGraphContainerAccess {
  VEK_DECLARE_METACLASS(TestGraphContainerAccess)
public:
  HRESULT GetContainers(VEKListValVEKBaseUnknown_var& containers) override;
};

using Rgb = std::array<int, 3>;
using VEKIPLMCompassTreeUpdate_var = VEKTypedVar<VEKIPLMCompassTreeUpdate>;

class CompassTreeTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  void CheckReferenceBalance();

  // Made objects live until the end of the test (the fixture holds them).
  template <class T, class... Args>
  T* Make(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    owned_.push_back(VEKBaseUnknown_var::Adopt(object));
    return object;
  }
  // A window with one navigation container of its own.
  VEKFrmWindow* MakeWindow(const char* name);
  VEKNavigContainer* ContainerOf(VEKFrmWindow* window);
  VEKPLMComponent* MakeComponent(const char* name, bool answersRedraw = true);
  VEKGraphNode* MakeNode(VEKFrmWindow* window, VEKBaseUnknown* object);

  // The window's adapter, as the host's compass gets it.
  static VEKIPLMCompassTreeUpdate_var AdapterOf(VEKFrmWindow* window);
  // Colours objects with one colour each (T 0) through the window's adapter.
  static long SetColors(VEKFrmWindow* window, std::initializer_list<VEKBaseUnknown*> objects,
                        std::initializer_list<Rgb> colors);
  // The same with arrays of any lengths.
  static long SetValues(VEKFrmWindow* window, std::initializer_list<VEKBaseUnknown*> objects,
                        const std::vector<int>& red, const std::vector<int>& green, const std::vector<int>& blue);
  static long ResetColors(VEKFrmWindow* window);

  // NodeIconDisplay of node's object, with the default icon "I_Part".
  static void Display(VEKGraphNode* node);

  static WindowColoringRecord* Record(int position);
  static WindowColoringRecord* RecordOf(VEKFrmWindow* window);
  static int IndexSize(const WindowColoringRecord& record);
  static int PositionIn(const WindowColoringRecord& record, VEKBaseUnknown* object);  // -1 if absent
  static std::vector<int> Values(const VEKRawCollint& list);
  static std::vector<std::string> CacheNames(const WindowColoringRecord& record);  // "" for an empty slot

  long Live() const { return VEKHostTesting::LiveComponents() - live_; }

  std::vector<VEKBaseUnknown_var> owned_;
  long live_ = 0;
};

// Two windows A and B (each with a container of its own) and three components.
class TwoWindowsTest : public CompassTreeTest {
protected:
  void SetUp() override {
    CompassTreeTest::SetUp();
    a_ = MakeWindow("A");
    b_ = MakeWindow("B");
    p1_ = MakeComponent("p1");
    p2_ = MakeComponent("p2");
    p3_ = MakeComponent("p3");
  }
  VEKFrmWindow* a_ = nullptr;
  VEKFrmWindow* b_ = nullptr;
  VEKPLMComponent* p1_ = nullptr;
  VEKPLMComponent* p2_ = nullptr;
  VEKPLMComponent* p3_ = nullptr;
};
