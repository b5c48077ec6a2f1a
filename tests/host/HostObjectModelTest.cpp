// Reference counting, handles, typed queries and dictionary extensions.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

#include "HostTestFixture.h"
#include "VEKApplicationFrame.h"
#include "VEKCompassServices.h"
#include "VEKHostTesting.h"
#include "VEKObjectModel.h"

// Classes whose metaclasses no other test makes, so that their first demand
// is made here.
const IID IID_HostTestLateMeta = {0x7A11E000, 0x0001, 0x0001, {0, 0, 0, 0, 0, 0, 0, 1}};
class HostTestLateMetaInterface : public VEKBaseUnknown {
  VEK_DECLARE_METACLASS(HostTestLateMetaInterface)
};
VEK_DEFINE_INTERFACE_METACLASS(HostTestLateMetaInterface, VEKBaseUnknown, IID_HostTestLateMeta)
class HostTestLateMetaClass : public HostTestLateMetaInterface {
  VEK_DECLARE_METACLASS(HostTestLateMetaClass)
};
VEK_DEFINE_CLASS_METACLASS(HostTestLateMetaClass, HostTestLateMetaInterface, "Tests")

namespace {

using Rendering_var = VEKTypedVar<VEKIPLMCompassOpennessQuadrantRendering>;
using Behavior_var = VEKTypedVar<VEKIPLMCompassBehaviorMngt>;

const char* const kLateType = "HostObjectModelTest_Late";

// Tells when it is destroyed.
class Tracked : public VEKBaseUnknown {
public:
  explicit Tracked(bool* destroyed) : destroyed_(destroyed) {}
  ~Tracked() override { *destroyed_ = true; }

private:
  bool* destroyed_;
};

using ObjectModel = HostTest;

// A metaclass is made on first demand through the component allocator; when
// that allocation fails, the class must not be left without one for good.
TEST_F(ObjectModel, MetaclassThatCouldNotBeMadeIsMadeOnTheNextDemand) {
  VEKHostTesting::FailComponentAllocation(1);
  HostTestLateMetaClass* object = new HostTestLateMetaClass;  // its own allocation fails
  EXPECT_EQ(object, nullptr);
  VEKHostTesting::FailComponentAllocation(1);
  EXPECT_EQ(HostTestLateMetaInterface::MetaObject(), nullptr);
  ASSERT_NE(HostTestLateMetaInterface::MetaObject(), nullptr);
  EXPECT_EQ(HostTestLateMetaInterface::ClassId(), IID_HostTestLateMeta);

  object = new HostTestLateMetaClass;
  ASSERT_NE(object, nullptr);
  // The one demand that finds no metaclass answers "no" instead of crashing.
  VEKHostTesting::FailComponentAllocation(1);
  void* out = nullptr;
  EXPECT_LT(object->QueryInterface(IID_HostTestLateMeta, &out), 0);
  EXPECT_EQ(out, nullptr);
  ASSERT_GE(object->QueryInterface(IID_HostTestLateMeta, &out), 0);
  EXPECT_STREQ(object->IsA(), "HostTestLateMetaClass");
  EXPECT_NE(object->IsAKindOf("HostTestLateMetaInterface"), 0);
  static_cast<VEKBaseUnknown*>(out)->Release();
  object->Release();
}

TEST_F(ObjectModel, NewObjectHoldsOneReferenceAndTheLastReleaseDeletesIt) {
  bool destroyed = false;
  Tracked* object = new Tracked(&destroyed);
  EXPECT_EQ(VEKHostTesting::RefCount(object), 1u);
  EXPECT_EQ(Live(), 1);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(Live(), 0);
}

TEST_F(ObjectModel, ComponentThatCannotBeAllocatedIsNullAndNotConstructed) {
  bool destroyed = false;
  VEKHostTesting::FailComponentAllocation(1);
  Tracked* object = new Tracked(&destroyed);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(Live(), 0);
  object = new Tracked(&destroyed);  // one failure only
  ASSERT_NE(object, nullptr);
  object->Release();
}

TEST_F(ObjectModel, HandlesCountTheirReferences) {
  VEKBaseUnknown* object = new VEKBaseUnknown;
  {
    VEKBaseUnknown_var built(object);  // adds one
    EXPECT_EQ(VEKHostTesting::RefCount(object), 2u);
    VEKBaseUnknown_var copy(built);
    EXPECT_EQ(VEKHostTesting::RefCount(object), 3u);
    VEKBaseUnknown_var moved(std::move(copy));
    EXPECT_EQ(VEKHostTesting::RefCount(object), 3u);
    EXPECT_TRUE(!copy);
    VEKBaseUnknown_var& same = moved;  // through a reference: the compiler sees no slip
    moved = same;                      // self-assignment keeps the reference
    EXPECT_EQ(VEKHostTesting::RefCount(object), 3u);
    moved = nullptr;
    EXPECT_EQ(VEKHostTesting::RefCount(object), 2u);
  }
  EXPECT_EQ(VEKHostTesting::RefCount(object), 1u);
  VEKBaseUnknown_var adopted = VEKBaseUnknown_var::Adopt(object);  // takes ours over
  EXPECT_EQ(VEKHostTesting::RefCount(object), 1u);
  EXPECT_TRUE(adopted == object);
  VEKBaseUnknown* detached = adopted.Detach();
  EXPECT_TRUE(!adopted);
  EXPECT_EQ(detached->Release(), 0u);
  EXPECT_EQ(Live(), 0);
}

TEST_F(ObjectModel, NullHandleTestsFalseAndItsUseRaisesTheNullHandleError) {
  VEKBaseUnknown_var none;
  VEKBaseUnknown_var fromNull(static_cast<VEKBaseUnknown*>(nullptr));
  EXPECT_NE(!none, 0);
  EXPECT_FALSE(static_cast<bool>(fromNull));
  EXPECT_TRUE(none == nullptr);
  EXPECT_THROW(none->AddRef(), VEKNullVarError);
  Behavior_var typed;
  EXPECT_THROW(typed->UpdateBehavior(0), VEKNullVarError);
  EXPECT_THROW(ThrowErrorNullVar(), VEKNullVarError);
}

TEST_F(ObjectModel, TypedHandleHoldsTheQueriedInterfaceOrIsNull) {
  VEKFrmWindow* window = new VEKFrmWindow;
  {
    Behavior_var behavior(window);
    ASSERT_TRUE(static_cast<bool>(behavior));
    EXPECT_TRUE(behavior == window);  // a tear-off shares the window's identity
    EXPECT_EQ(Live(), 2);
    Rendering_var rendering(window);  // a window does not render quadrants
    EXPECT_TRUE(!rendering);
    VEKHostTesting::RefuseInterface(window, IID_VEKIPLMCompassBehaviorMngt);
    EXPECT_TRUE(!Behavior_var(window));
  }
  EXPECT_EQ(Live(), 1);
  window->Release();
}

TEST_F(ObjectModel, ExtensionAnswersForItsLateTypeAndHoldsTheObjectItExtends) {
  VEKDictionary::AddExtension(kLateType, IID_VEKIPLMCompassOpennessQuadrantRendering, VEKQuadrantRenderingImpl::Make);
  VEKObject* object = new VEKObject(kLateType, nullptr);
  void* out = nullptr;
  ASSERT_GE(object->QueryInterface(IID_VEKIPLMCompassOpennessQuadrantRendering, &out), 0);
  auto* extension = static_cast<VEKBaseUnknown*>(out);
  EXPECT_EQ(extension->GetImpl(0), object);
  EXPECT_TRUE(VEKSameIdentity(extension, object));
  EXPECT_EQ(VEKHostTesting::RefCount(object), 2u);  // the extension's reference
  object->Release();
  EXPECT_EQ(Live(), 2);  // still extended
  EXPECT_EQ(extension->Release(), 0u);
  EXPECT_EQ(Live(), 0);

  VEKObject other("HostObjectModelTest_Other", nullptr);
  EXPECT_TRUE(!Rendering_var(&other));
  VEKDictionary::RemoveExtension(kLateType, IID_VEKIPLMCompassOpennessQuadrantRendering);
}

TEST_F(ObjectModel, ExtensionThatCannotBeMadeFailsTheQuery) {
  VEKDictionary::AddExtension(kLateType, IID_VEKIPLMCompassOpennessQuadrantRendering,
                              [] { return static_cast<VEKBaseUnknown*>(nullptr); });
  VEKObject object(kLateType, nullptr);
  void* out = nullptr;
  EXPECT_LT(object.QueryInterface(IID_VEKIPLMCompassOpennessQuadrantRendering, &out), 0);
  EXPECT_EQ(out, nullptr);
  VEKDictionary::RemoveExtension(kLateType, IID_VEKIPLMCompassOpennessQuadrantRendering);
}

// The query that answers: its extension made by which factory, or 0 when the
// query fails. The extension is given back at once.
int AnsweringFactory(VEKBaseUnknown& object, const IID& iid, const int& which) {
  void* out = nullptr;
  if (object.QueryInterface(iid, &out) < 0) return 0;
  static_cast<VEKBaseUnknown*>(out)->Release();
  return which;
}

VEKExtensionFactory Tagged(int tag, int& which) {
  return [tag, &which] {
    which = tag;
    return VEKQuadrantRenderingImpl::Make();
  };
}

TEST_F(ObjectModel, ExtensionOfTheOwnLateTypeComesBeforeOneOfAClassItIsAKindOf) {
  const IID& iid = IID_VEKIPLMCompassOpennessQuadrantRendering;
  int which = 0;
  VEKObject object(kLateType, nullptr);
  VEKObject other("HostObjectModelTest_Other", nullptr);
  VEKDictionary::AddExtension("VEKObject", iid, Tagged(1, which));  // every VEKObject
  EXPECT_EQ(AnsweringFactory(object, iid, which), 1);
  VEKDictionary::AddExtension(kLateType, iid, Tagged(2, which));  // added later, still first
  EXPECT_EQ(AnsweringFactory(object, iid, which), 2);
  EXPECT_EQ(AnsweringFactory(other, iid, which), 1);
  VEKDictionary::RemoveExtension(kLateType, iid);
  EXPECT_EQ(AnsweringFactory(object, iid, which), 1);
  EXPECT_FALSE(VEKDictionary::HasExtension(kLateType, iid));
  EXPECT_TRUE(VEKDictionary::HasExtension("VEKObject", iid));
  VEKDictionary::RemoveExtension("VEKObject", iid);
  EXPECT_EQ(AnsweringFactory(object, iid, which), 0);
  EXPECT_FALSE(VEKDictionary::HasExtension("VEKObject", iid));
}

// Identifiers that differ in one byte only, many more of them than the
// dictionary has quick-reject bits: each is answered by its own extension
// and by nothing else, before and after its neighbours are removed.
TEST_F(ObjectModel, ExtensionsOfManyNearlyEqualIdentifiersAreTold) {
  std::vector<IID> iids(200, IID_VEKIPLMCompassOpennessQuadrantRendering);
  for (std::size_t k = 0; k < iids.size(); ++k) {
    iids[k].Data1 ^= 0x00FF0000u;  // not the host's own interface
    iids[k].Data4[k % 8] ^= static_cast<std::uint8_t>(1 + k / 8);
  }
  int which = 0;
  VEKObject object(kLateType, nullptr);
  for (std::size_t k = 0; k < iids.size(); k += 2)
    VEKDictionary::AddExtension(kLateType, iids[k], Tagged(static_cast<int>(k) + 1, which));
  for (std::size_t k = 0; k < iids.size(); ++k)
    EXPECT_EQ(AnsweringFactory(object, iids[k], which), k % 2 ? 0 : static_cast<int>(k) + 1) << k;
  for (std::size_t k = 0; k < iids.size(); k += 4) VEKDictionary::RemoveExtension(kLateType, iids[k]);
  for (std::size_t k = 0; k < iids.size(); ++k)
    EXPECT_EQ(AnsweringFactory(object, iids[k], which), k % 4 == 2 ? static_cast<int>(k) + 1 : 0) << k;
  for (std::size_t k = 2; k < iids.size(); k += 4) VEKDictionary::RemoveExtension(kLateType, iids[k]);
}

TEST_F(ObjectModel, ClassAnswersItsInterfacesAndNoIdentifierNearOne) {
  VEKFrmWindow* window = new VEKFrmWindow;
  IID near = IID_VEKIPLMCompassBehaviorMngt;
  near.Data4[7] ^= 1;
  const IID copy = IID_VEKIPLMCompassBehaviorMngt;  // equal bytes at another address
  for (const IID* iid :
       std::initializer_list<const IID*>{&IID_VEKIPLMCompassBehaviorMngt, &copy, &near, &IID_VEKBaseUnknown}) {
    void* out = nullptr;
    const bool answered = window->QueryInterface(*iid, &out) >= 0;
    EXPECT_EQ(answered, iid != &near);
    if (out) static_cast<VEKBaseUnknown*>(out)->Release();
  }
  window->Release();
}

TEST_F(ObjectModel, LateTypeIsCopiedWhenTheObjectIsMade) {
  char name[] = "HostObjectModelTest_Copied";
  VEKObject object(name, nullptr);
  name[0] = 'X';
  EXPECT_STREQ(object.GetLateType(), "HostObjectModelTest_Copied");
  // It owns that copy: copying the object would free it twice.
  static_assert(!std::is_copy_constructible_v<VEKObject>);
  static_assert(!std::is_copy_assignable_v<VEKObject>);
}

}  // namespace

// The dictionary's log keeps what it was given, not the caller's pointers: an
// identifier of a library unloaded since (here one freed, its storage
// cleared first) still reads as it was, and its address as passed.
TEST_F(ObjectModel, DictionaryLogKeepsCopiesOfTheIdentifiers) {
  auto iid = std::make_unique<IID>(IID{0x0A0B0C0D, 0x1111, 0x2222, {9, 8, 7, 6, 5, 4, 3, 2}});
  auto clsid = std::make_unique<IID>(IID{0x0E0F1011, 0x3333, 0x4444, {1, 2, 3, 4, 5, 6, 7, 8}});
  const IID iidValue = *iid;
  const IID clsidValue = *clsid;
  const std::uintptr_t iidAddress = VEKHostTesting::AddressOf(iid.get());
  const std::size_t logged = VEKHostTesting::DictionaryCalls().size();
  AddDictionary(iid.get(), clsid.get(), "Gone", "MetaObject", nullptr, nullptr, nullptr, nullptr, 1, 0, 2, nullptr);
  VEKFillDictionary filled(*iid, *clsid, nullptr, nullptr);
  *iid = IID{};
  *clsid = IID{};
  iid.reset();
  clsid.reset();

  const auto& log = VEKHostTesting::DictionaryCalls();
  ASSERT_EQ(log.size(), logged + 2);
  for (std::size_t i = logged; i < log.size(); ++i) {
    EXPECT_TRUE(log[i].iid == iidValue) << log[i].what;
    EXPECT_TRUE(log[i].clsid == clsidValue) << log[i].what;
    EXPECT_EQ(log[i].iidAddress, iidAddress) << log[i].what;
  }
}
