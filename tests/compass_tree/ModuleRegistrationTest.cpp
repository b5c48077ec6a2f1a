// The declared interface VEKIGraphContainerAccess: identifier, metaclass,
// dictionary entry made at load, and what its special members copy.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ColorPalette.h"
#include "CompassTreeFixture.h"
#include "VEKHostTesting.h"

namespace {

// The load-time lists as the module found them when it entered its interface
// in the dictionary. The module's static initialisers make the registry, then
// the palette, then the dictionary entry: a list made after the entry would
// lose what was put in it at that moment. Plain data, set before main.
struct ListsAtDictionaryEntry {
  bool seen;
  int registrySize, paletteSize;   // when the entry was made
  bool registryKept, paletteKept;  // what was appended then is still there at main
};
ListsAtDictionaryEntry g_atEntry;
int g_appendedAtEntry;  // its address is what was appended

void AtDictionaryCall(const VEKHostTesting::DictionaryCall& call) {
  if (call.what != "AddDictionary" || call.iidAddress != VEKHostTesting::AddressOf(&IID_VEKIGraphContainerAccess))
    return;
  g_atEntry.seen = true;
  g_atEntry.registrySize = g_WindowRegistry.Size();
  g_atEntry.paletteSize = ColorPalette.Size();
  g_WindowRegistry.Append(&g_appendedAtEntry);
  ColorPalette.Append(&g_appendedAtEntry);
}

// Runs before every static initialiser of default priority, the module's included.
__attribute__((constructor(101))) void ListenBeforeTheModuleLoads() {
  VEKHostTesting::SetDictionaryListener(AtDictionaryCall);
}

// Once every initialiser has run, before any test: see what was kept and take it out.
bool TakeBack(VEKRawCollPV& list) {
  const bool kept = list.Size() == 1 && list[1] == &g_appendedAtEntry;
  for (int i = list.Size(); i >= 1; --i)
    if (list[i] == &g_appendedAtEntry) list.RemovePosition(i);
  return kept;
}
class TakeBackWhatWasAppendedAtLoad : public ::testing::Environment {
public:
  void SetUp() override {
    VEKHostTesting::SetDictionaryListener(nullptr);
    g_atEntry.registryKept = TakeBack(g_WindowRegistry);
    g_atEntry.paletteKept = TakeBack(ColorPalette);
  }
};
::testing::Environment* const g_takeBack = ::testing::AddGlobalTestEnvironment(new TakeBackWhatWasAppendedAtLoad);

using Calls = std::vector<VEKHostTesting::DictionaryCall>;

Calls CallsFor(const IID& iid) {
  Calls found;
  for (const auto& call : VEKHostTesting::DictionaryCalls())
    if (call.iidAddress && call.iid == iid) found.push_back(call);
  return found;
}

TEST(ModuleRegistration, IdentifierHasItsFixedValue) {
  const IID expected = {0x03C7AB86, 0x4FEA, 0x4C94, {0xB8, 0x86, 0xBC, 0x95, 0xE5, 0xA1, 0xE4, 0xD2}};
  EXPECT_TRUE(IID_VEKIGraphContainerAccess == expected);
}

// The load-time filler: the metaclass and its dictionary entry are made, the
// framework name set, then the filler enters the same metaclass. Later calls
// only read what was made.
TEST(ModuleRegistration, LoadMadeTheDictionaryEntryOnceInOrder) {
  VEKMetaClass* meta = VEKIGraphContainerAccess::meta_object;
  ASSERT_NE(meta, nullptr);
  Calls calls = CallsFor(IID_VEKIGraphContainerAccess);
  ASSERT_EQ(calls.size(), 3u);

  EXPECT_EQ(calls[0].what, "AddDictionary");
  EXPECT_EQ(calls[0].iidAddress, VEKHostTesting::AddressOf(&IID_VEKIGraphContainerAccess));
  EXPECT_EQ(calls[0].clsidAddress, VEKHostTesting::AddressOf(&CLSID_VEKMetaClass));
  EXPECT_EQ(calls[0].className, "VEKIGraphContainerAccess");
  EXPECT_EQ(calls[0].functionName, "MetaObject");
  EXPECT_EQ(calls[0].metaClass, meta);
  EXPECT_EQ(calls[0].values[0], 1);
  EXPECT_EQ(calls[0].values[1], 0);
  EXPECT_EQ(calls[0].values[2], 2);
  EXPECT_EQ(calls[1].what, "SetFWname");
  EXPECT_EQ(calls[1].text, "VEKCompassNavigator");
  EXPECT_EQ(calls[2].what, "VEKFillDictionary");
  EXPECT_EQ(calls[2].iidAddress, VEKHostTesting::AddressOf(&IID_VEKIGraphContainerAccess));
  EXPECT_EQ(calls[2].clsidAddress, VEKHostTesting::AddressOf(&CLSID_VEKMetaClass));
  EXPECT_EQ(calls[2].metaClass, meta);

  EXPECT_EQ(VEKIGraphContainerAccess::MetaObject(), meta);
  EXPECT_EQ(CallsFor(IID_VEKIGraphContainerAccess).size(), 3u);
  EXPECT_EQ(VEKDictionary::FindInterface(IID_VEKIGraphContainerAccess), meta);
}

// The registry and palette lists were made, empty, before the dictionary
// entry, and are usable.
TEST(ModuleRegistration, LoadTimeListsAreEmptyAndUsable) {
  ASSERT_TRUE(g_atEntry.seen);
  EXPECT_EQ(g_atEntry.registrySize, 0);
  EXPECT_EQ(g_atEntry.paletteSize, 0);
  EXPECT_TRUE(g_atEntry.registryKept) << "the window registry was made after the dictionary entry";
  EXPECT_TRUE(g_atEntry.paletteKept) << "the palette list was made after the dictionary entry";
  EXPECT_EQ(g_WindowRegistry.Size(), 0);
  EXPECT_EQ(ColorPalette.Size(), 0);
  BuildColorPalette();
  EXPECT_EQ(ColorPalette.Size(), 54);
  ReleaseColorPalette();
}

TEST(ModuleRegistration, MetaclassDescribesTheInterface) {
  VEKMetaClass* meta = VEKIGraphContainerAccess::MetaObject();
  EXPECT_EQ(&VEKIGraphContainerAccess::ClassId(), &IID_VEKIGraphContainerAccess);
  EXPECT_STREQ(VEKIGraphContainerAccess::ClassName(), "VEKIGraphContainerAccess");
  EXPECT_EQ(&meta->GetClassId(), &IID_VEKIGraphContainerAccess);
  EXPECT_EQ(VEKHostTesting::GetBase(meta), VEKBaseUnknown::MetaObject());
  EXPECT_EQ(VEKHostTesting::GetSecond(meta), nullptr);
  EXPECT_EQ(static_cast<int>(VEKHostTesting::GetTypeOfClass(meta)), 8);
  EXPECT_STREQ(VEKHostTesting::GetFWname(meta), "VEKCompassNavigator");
}

// An implementation with a late type of its own, to see what is copied.
class LateTypedAccess : public VEKIGraphContainerAccess {
public:
  explicit LateTypedAccess(const char* lateType) { SetLateType(lateType); }
  HRESULT GetContainers(VEKListValVEKBaseUnknown_var&) override { return S_OK; }
};

class GraphContainerAccessCopyTest : public CompassTreeTest {};

// Copies take the late type, as VEKBaseUnknown does, and nothing else: not the
// references, not what the source extends.
TEST_F(GraphContainerAccessCopyTest, CopyAndMoveCopyOnlyTheBase) {
  VEKFrmWindow* window = MakeWindow("A");
  LateTypedAccess* source = Make<LateTypedAccess>("SourceType");
  source->SetImpl(window);
  source->AddRef();

  LateTypedAccess copy(*source);
  LateTypedAccess moved(std::move(*source));
  for (const LateTypedAccess* made : {&copy, &moved}) {
    EXPECT_STREQ(made->GetLateType(), "SourceType");
    EXPECT_EQ(VEKHostTesting::RefCount(made), 1u);
    EXPECT_EQ(made->GetImpl(0), made);
  }
  EXPECT_STREQ(source->GetLateType(), "SourceType");

  LateTypedAccess* target = Make<LateTypedAccess>("TargetType");
  target->AddRef();
  *target = *source;
  EXPECT_STREQ(target->GetLateType(), "SourceType");
  EXPECT_EQ(VEKHostTesting::RefCount(target), 2u);
  EXPECT_EQ(target->GetImpl(0), target);
  LateTypedAccess other("OtherType");
  *target = std::move(other);
  EXPECT_STREQ(target->GetLateType(), "OtherType");
  EXPECT_STREQ(other.GetLateType(), "OtherType");
  target->Release();
  source->Release();
}

}  // namespace
