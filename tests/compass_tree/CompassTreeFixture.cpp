/*
 * Gives each test a freshly reset host and module, helpers that build windows, components and
 * nodes and send colours through a window's adapter, and direct reads of the module's records.
 * SetUp resets both sides before it adds the extensions. TearDown audits the module's references
 * while the objects in owned_ are still alive, then lets them go and checks that no component is
 * left over.
 */
#include "CompassTreeFixture.h"

#include <map>

#include "ColorIconEntry.h"
#include "ColorPalette.h"
#include "ColoredObjectEntry.h"
#include "VEKHostTesting.h"

VEK_DEFINE_CLASS_METACLASS(TestGraphContainerAccess, VEKIGraphContainerAccess, "Tests")

HRESULT TestGraphContainerAccess::GetContainers(VEKListValVEKBaseUnknown_var& containers) {
  // The object this extension is attached to. The cast is unchecked and holds because SetUp
  // registers the class for VEKFrmWindow.
  const auto* window = static_cast<const VEKFrmWindow*>(GetImpl(0));
  const VEKListValVEKBaseUnknown_var& held = VEKHostTesting::NavigContainers(window);
  for (int i = 1; i <= held.Size(); ++i) containers.Append(held[i]);
  return S_OK;
}

void CompassTreeTest::SetUp() {
  VEKHostTesting::ResetFrame();
  VEKCompassTreeTesting::ResetModuleState();
  VEKDictionary::AddExtension("VEKFrmWindow", IID_VEKIGraphContainerAccess,
                              [] { return new TestGraphContainerAccess; });
  // AdapterOf asks a window for this interface, so SetColors and ResetColors depend on the
  // extension.
  VEKDictionary::AddExtension("VEKFrmWindow", IID_VEKIPLMCompassTreeUpdate,
                              [] { return new VEKAuthoringCompassTreeUpdateAdapter; });
  VEKHostTesting::RegisterPixmapName("I_Part");
  // Taken after the resets and before the test makes anything, as the level TearDown expects to
  // find again.
  live_ = VEKHostTesting::LiveComponents();
}

void CompassTreeTest::TearDown() {
  // A failure the test armed and did not use up must not strike the steps below or the next test.
  VEKModuleMemory::FailAllocation(0);
  VEKHostTesting::FailComponentAllocation(0);
  // Comes before ResetModuleState, which could put back references the module itself failed to
  // return, and before owned_ is emptied, since the audit reads the counts of those objects.
  CheckReferenceBalance();
  VEKCompassTreeTesting::ResetModuleState();
  while (!owned_.empty()) owned_.pop_back();
  VEKHostTesting::ResetFrame();
  // A reference still held somewhere would keep its component alive and show here.
  EXPECT_EQ(VEKHostTesting::LiveComponents(), live_);
}

// The references the module holds are those its records account for: each
// record keeps its invariants, and the module's own removal of every record
// gives back exactly one reference per container it holds and per object of
// its index, with nothing left for ResetModuleState to put back.
void CompassTreeTest::CheckReferenceBalance() {
  // Counted by address, since one object may stand in several records and each of them accounts
  // for a reference of its own.
  std::map<const VEKBaseUnknown*, unsigned long> accounted;
  std::vector<VEKFrmWindow*> windows;
  for (int i = 1; i <= g_WindowRegistry.Size(); ++i) {
    const WindowColoringRecord* record = Record(i);
    // The position of a removed record stays in the registry and holds null.
    if (!record) continue;
    // Windows are only noted here and removed after the walk, because removal changes the registry
    // and the records being read.
    windows.push_back(record->window);
    if (record->isActive) {
      EXPECT_NE(record->objectIndex, nullptr) << "an active record without its index";
    } else {
      EXPECT_EQ(record->objectIndex, nullptr) << "an inactive record keeps an index";
      EXPECT_EQ(record->red.Size() + record->green.Size() + record->blue.Size() + record->transparency.Size(), 0)
          << "an inactive record keeps values";
      EXPECT_EQ(record->iconNameCache.Size(), 0) << "an inactive record keeps icon names";
    }
    for (int c = 1; c <= record->containers.Size(); ++c) ++accounted[record->containers[c].GetPointer()];
    if (record->objectIndex)
      for (void* e = record->objectIndex->Next(nullptr); e; e = record->objectIndex->Next(e))
        ++accounted[static_cast<const ColoredObjectEntry*>(e)->object.GetPointer()];
  }
  // Counts are compared before and after the removal, so references held by owned_ or by the test
  // cancel out.
  std::vector<unsigned long> before;
  for (const VEKBaseUnknown_var& object : owned_) before.push_back(VEKHostTesting::RefCount(object.GetPointer()));

  VEKCompassInTreeManager manager;  // the module's removal, as UnregisterWindow runs it
  for (VEKFrmWindow* window : windows) manager.RemoveWindowRecord(window);
  for (int i = 1; i <= g_WindowRegistry.Size(); ++i) EXPECT_EQ(Record(i), nullptr) << "a record was not removed";
  // Without a record nothing is removed, and a palette that a test built directly may still stand.
  if (!windows.empty()) {
    EXPECT_EQ(ColorPalette.Size(), 0) << "the last removal keeps the palette";
  }
  for (std::size_t i = 0; i < owned_.size(); ++i) {
    const VEKBaseUnknown* object = owned_[i].GetPointer();
    // An object that no record refers to must come out with its count unchanged.
    const auto found = accounted.find(object);
    // A component held by owned_ and by the indexes of two records goes from 3 to 1, and the
    // difference must be the 2 accounted for.
    EXPECT_EQ(before[i] - VEKHostTesting::RefCount(object), found == accounted.end() ? 0 : found->second)
        << "references given back by removing the records, object " << i << " (" << object->IsA() << ")";
  }
}

// The window gets one container of the same name, which ContainerOf and MakeNode rely on.
VEKFrmWindow* CompassTreeTest::MakeWindow(const char* name) {
  auto* window = Make<VEKFrmWindow>(name);
  VEKHostTesting::AddNavigContainer(window, Make<VEKNavigContainer>(name));
  return window;
}

// Reads position 1, so the window must have a container, as one from MakeWindow does.
VEKNavigContainer* CompassTreeTest::ContainerOf(VEKFrmWindow* window) {
  return static_cast<VEKNavigContainer*>(VEKHostTesting::NavigContainers(window)[1].GetPointer());
}

VEKPLMComponent* CompassTreeTest::MakeComponent(const char* name, bool answersRedraw) {
  return Make<VEKPLMComponent>(name, nullptr, answersRedraw);
}

VEKGraphNode* CompassTreeTest::MakeNode(VEKFrmWindow* window, VEKBaseUnknown* object) {
  return Make<VEKGraphNode>(ContainerOf(window), object, "I_Part");
}

// A failed query gives an empty handle. On success QueryInterface hands over a reference, and
// Adopt takes charge of it.
VEKIPLMCompassTreeUpdate_var CompassTreeTest::AdapterOf(VEKFrmWindow* window) {
  void* out = nullptr;
  if (window->QueryInterface(IID_VEKIPLMCompassTreeUpdate, &out) < 0) return {};
  return VEKIPLMCompassTreeUpdate_var::Adopt(static_cast<VEKIPLMCompassTreeUpdate*>(out));
}

// Splits the colours into one list per channel, as the interface wants them: {1, 2, 3} and {4, 5,
// 6} become red 1, 4, green 2, 5 and blue 3, 6. Nothing here requires as many colours as objects.
long CompassTreeTest::SetColors(VEKFrmWindow* window, std::initializer_list<VEKBaseUnknown*> objects,
                                std::initializer_list<Rgb> colors) {
  std::vector<int> red, green, blue;
  for (const Rgb& c : colors) {
    red.push_back(c[0]);
    green.push_back(c[1]);
    blue.push_back(c[2]);
  }
  return SetValues(window, objects, red, green, blue);
}

// Takes the channels apart, so a test can pass lists of unequal length, which SetColors cannot
// produce.
long CompassTreeTest::SetValues(VEKFrmWindow* window, std::initializer_list<VEKBaseUnknown*> objects,
                                const std::vector<int>& red, const std::vector<int>& green,
                                const std::vector<int>& blue) {
  VEKListPtrVEKBaseUnknown list;
  for (VEKBaseUnknown* object : objects) list.Append(object);
  auto toList = [](const std::vector<int>& values) {
    VEKRawCollint converted;
    for (int v : values) converted.Append(v);
    return converted;
  };
  // One 0 for each red value, whatever the length of the other channels.
  VEKRawCollint transparency = toList(std::vector<int>(red.size(), 0));
  return AdapterOf(window)->SetTreeRGBTForQuadrant(&list, toList(red), toList(green), toList(blue), transparency);
}

long CompassTreeTest::ResetColors(VEKFrmWindow* window) { return AdapterOf(window)->ResetTreeRGBTForQuadrant(); }

// Calls the module's display entry directly, with the node's own object and the icon name
// registered in SetUp.
void CompassTreeTest::Display(VEKGraphNode* node) {
  VEKCompassInTreeEnabler::NodeIconDisplay(node->GetNodeObject(), node, "I_Part");
}

// Positions count from 1; the result is null where the record was removed.
WindowColoringRecord* CompassTreeTest::Record(int position) {
  return static_cast<WindowColoringRecord*>(g_WindowRegistry[position]);
}

WindowColoringRecord* CompassTreeTest::RecordOf(VEKFrmWindow* window) {
  for (int i = 1; i <= g_WindowRegistry.Size(); ++i)
    if (Record(i) && Record(i)->window == window) return Record(i);
  return nullptr;
}

// A record without an index, as an inactive one must be, counts as size 0.
int CompassTreeTest::IndexSize(const WindowColoringRecord& record) {
  return record.objectIndex ? record.objectIndex->Size() : 0;
}

// Walks the entries and compares their objects instead of using the index's own lookup. The result
// is -1 both without an index and for an object not in it.
int CompassTreeTest::PositionIn(const WindowColoringRecord& record, VEKBaseUnknown* object) {
  if (!record.objectIndex) return -1;
  for (void* e = record.objectIndex->Next(nullptr); e; e = record.objectIndex->Next(e)) {
    const auto* entry = static_cast<const ColoredObjectEntry*>(e);
    if (entry->object == object) return entry->position;
  }
  return -1;
}

// The module's list counts from 1 and the vector from 0, so position 1 lands at index 0.
std::vector<int> CompassTreeTest::Values(const VEKRawCollint& list) {
  std::vector<int> values;
  for (int i = 1; i <= list.Size(); ++i) values.push_back(list[i]);
  return values;
}

// Keeps one element per cache position; a null entry and an entry with an empty name both read as
// an empty string.
std::vector<std::string> CompassTreeTest::CacheNames(const WindowColoringRecord& record) {
  std::vector<std::string> names;
  for (int i = 1; i <= record.iconNameCache.Size(); ++i) {
    const auto* entry = static_cast<const ColorIconEntry*>(record.iconNameCache[i]);
    names.push_back(entry ? entry->iconName.Str() : "");
  }
  return names;
}
