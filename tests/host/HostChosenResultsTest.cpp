// Results a test chooses for the host's calls, any failure code or success
// code, and the records of what callers passed to the object model.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "HostFaultCheck.h"
#include "HostTestFixture.h"
#include "VEKApplicationFrame.h"
#include "VEKCompassServices.h"
#include "VEKHostTesting.h"
#include "VEKNavigationTree.h"
#include "VEKPLMServices.h"
#include "VEKStrings.h"

namespace {

using ChosenResults = HostTest;
using VEKHostTesting::HostCall;

std::vector<HRESULT> EveryNamedCode() {
  std::vector<HRESULT> codes;
  for (const auto& r : VEKHostTesting::kFailureResults) codes.push_back(r.code);
  for (const auto& r : VEKHostTesting::kSuccessResults) codes.push_back(r.code);
  return codes;
}

TEST(ResultNames, NameEveryCodeOfTheSetAndDecimalNumbersOf32Bits) {
  struct Row {
    const char* text;
    bool named;
    HRESULT code;
  } rows[] = {{"E_FAIL", true, E_FAIL},
              {"E_NOINTERFACE", true, E_NOINTERFACE},
              {"E_UNEXPECTED", true, static_cast<HRESULT>(static_cast<int>(0x8000FFFFu))},
              {"-1", true, -1},
              {"INT_MIN", true, -2147483647L - 1},
              {"S_OK", true, 0},
              {"S_FALSE", true, 1},
              {"INT_MAX", true, 2147483647L},
              {"42", true, 42},
              {"-2147483649", false, 7},
              {"2147483648", false, 7},
              {"S_false", false, 7},
              {"1x", false, 7},
              {"", false, 7}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    HRESULT code = 7;
    EXPECT_EQ(VEKHostTesting::ResultNamed(row.text, code), row.named);
    EXPECT_EQ(code, row.code);
  }
  for (const auto& r : VEKHostTesting::kFailureResults) EXPECT_LT(r.code, 0) << r.name;
  for (const auto& r : VEKHostTesting::kSuccessResults) EXPECT_GE(r.code, 0) << r.name;
}

// A query of each kind the host answers, for an interface the component has.
struct Query {
  const char* name;
  std::function<VEKBaseUnknown*()> component;  // the one to choose the result of
  const IID* iid;
};

TEST_F(ChosenResults, QueryGivesTheChosenCodeAndHandsOutOnlyOnSuccess) {
  VEKHostTesting::OpenSession();
  auto* window = new VEKFrmWindow("W");
  auto* component = new VEKPLMComponent("c", nullptr, true);
  const Query queries[] = {
      {"window compass", [&] { return window; }, &IID_VEKIPLMCompassBehaviorMngt},
      {"window as subscriber", [&] { return window; }, &VEKEventSubscriber::ClassId()},
      {"PLM component", [&] { return component; }, &IID_VEKIPLMComponent},
      {"component redraw", [&] { return component; }, &IID_VEKIRedrawEvent},
      {"session refresh events", [] { return VEKSession::GetPtrSession(); }, &IID_VEKIRefreshEvents}};
  for (const Query& q : queries)
    for (HRESULT code : EveryNamedCode()) {
      SCOPED_TRACE(std::string(q.name) + " " + std::to_string(code));
      const long live = Live();
      VEKBaseUnknown* asked = q.component();
      VEKHostTesting::SetQueryResult(asked, *q.iid, code);
      void* out = nullptr;
      EXPECT_EQ(asked->QueryInterface(*q.iid, &out), code);
      EXPECT_EQ(out != nullptr, code >= 0);
      if (out) static_cast<VEKBaseUnknown*>(out)->Release();
      out = nullptr;
      EXPECT_EQ(Live(), live);
      VEKHostTesting::ClearQueryResult(asked, *q.iid);
      ASSERT_EQ(asked->QueryInterface(*q.iid, &out), S_OK);
      static_cast<VEKBaseUnknown*>(out)->Release();
    }
  void* out = nullptr;
  // A success chosen for an interface the component does not have changes nothing.
  VEKHostTesting::SetQueryResult(window, IID_VEKIPLMComponent, VEKHostTesting::kSFalse);
  EXPECT_EQ(window->QueryInterface(IID_VEKIPLMComponent, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // A destroyed component's choices go with it.
  component->Release();
  window->Release();
  out = nullptr;
  auto* later = new VEKPLMComponent("later", nullptr, true);
  ASSERT_EQ(later->QueryInterface(IID_VEKIPLMComponent, &out), S_OK);
  static_cast<VEKBaseUnknown*>(out)->Release();
  later->Release();
}

TEST_F(ChosenResults, EventManagerSpaceResolveAndIdentificatorGiveTheChosenCode) {
  auto* identity = new VEKPLMIdentificator("PRT-1");
  auto* loaded = new VEKPLMComponent("loaded", identity, true);
  auto* anonymous = new VEKPLMComponent("anonymous", nullptr, true);
  for (HRESULT code : EveryNamedCode()) {
    SCOPED_TRACE(code);
    const bool success = code >= 0;
    VEKHostTesting::SetCallResult(HostCall::GetEventManager, code);
    VEKEventSubscriber* manager = nullptr;
    EXPECT_EQ(VEKDRUNavGenericServices::GetEventManager(&manager), code);
    EXPECT_EQ(manager != nullptr, success);
    if (manager) manager->Release();

    VEKHostTesting::SetCallResult(HostCall::GetResolutionSpace, code);
    VEKIPLMSpace* space = nullptr;
    EXPECT_EQ(VEKPLMSpaceServices::GetResolutionSpace(space, 0, VEKPLMSpaceServices::Vek3DSpace), code);
    EXPECT_EQ(space != nullptr, success);
    if (space) space->Release();
    space = nullptr;

    VEKHostTesting::ClearCallResult(HostCall::GetResolutionSpace);
    ASSERT_EQ(VEKPLMSpaceServices::GetResolutionSpace(space, 0, VEKPLMSpaceServices::Vek3DSpace), S_OK);
    VEKHostTesting::SetCallResult(HostCall::Resolve, code);
    void* found = nullptr;
    EXPECT_EQ(space->Resolve(identity, CLSID_VEKBaseUnknown, &found), code);
    EXPECT_EQ(found != nullptr, success);
    if (found) static_cast<VEKBaseUnknown*>(found)->Release();
    found = nullptr;
    VEKHostTesting::SetResolvable(loaded, false);  // a success that finds nothing
    EXPECT_EQ(space->Resolve(identity, CLSID_VEKBaseUnknown, &found), code);
    EXPECT_EQ(found, nullptr);
    VEKHostTesting::SetResolvable(loaded, true);
    space->Release();

    for (VEKPLMComponent* c : {loaded, anonymous}) {
      VEKHostTesting::SetIdentificatorResult(c, code);
      VEKIAdpPLMIdentificator* id = nullptr;
      EXPECT_EQ(c->GetIdentificator(id), code);
      EXPECT_EQ(id != nullptr, success && c == loaded);
      if (id) id->Release();
    }
  }
  // Cleared, each answers as before.
  VEKHostTesting::ClearCallResult(HostCall::GetEventManager);
  VEKHostTesting::ClearCallResult(HostCall::Resolve);
  VEKHostTesting::ClearIdentificatorResult(anonymous);
  VEKEventSubscriber* manager = nullptr;
  EXPECT_EQ(VEKDRUNavGenericServices::GetEventManager(&manager), S_OK);
  manager->Release();
  VEKIAdpPLMIdentificator* id = nullptr;
  EXPECT_EQ(anonymous->GetIdentificator(id), E_FAIL);
  anonymous->Release();
  loaded->Release();
  identity->Release();
}

TEST_F(ChosenResults, SpaceHandedOutWithAFailureMayOnlyBeReleased) {
  auto* identity = new VEKPLMIdentificator("PRT-1");
  VEKHostTesting::SetCallResult(HostCall::GetResolutionSpace, VEKHostTesting::kEUnexpected, true);
  VEKIPLMSpace* space = nullptr;
  EXPECT_EQ(VEKPLMSpaceServices::GetResolutionSpace(space, 0, VEKPLMSpaceServices::Vek3DSpace),
            VEKHostTesting::kEUnexpected);
  ASSERT_NE(space, nullptr);
  void* found = nullptr;
  space->Resolve(identity, CLSID_VEKBaseUnknown, &found);
  const std::vector<std::string> faults = TakeHostFaults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("Resolve asked of a space handed out with a failure"), std::string::npos);
  space->Release();
  identity->Release();
}

TEST_F(ChosenResults, ListObjectsGivesTheChosenCodeAndListsEvenOnFailure) {
  auto* component = new VEKPLMComponent("c", nullptr, true);
  VEKListPtrVEKIPLMComponent listed;
  listed.Append(component);
  auto* notification = new VEKDRUNavLockUnlockNotification(listed, 1, VEKUnicodeString("U"));
  for (HRESULT code : EveryNamedCode()) {
    SCOPED_TRACE(code);
    VEKHostTesting::SetListObjectsResult(notification, code);
    VEKListPtrVEKIPLMComponent list;
    EXPECT_EQ(notification->ListObjects(list), code);
    EXPECT_EQ(list.Size(), 1);
  }
  notification->Release();
  component->Release();
}

// A class of a framework of its own, asked for by name as a module asks.
class RecordedClass : public VEKBaseUnknown {};

TEST_F(ChosenResults, EveryMetaclassRequestAndConstructionIsRecordedWithWhatItWasGiven) {
  const std::size_t before = VEKHostTesting::MetaObjectRequests().size();
  VEKMetaClass* meta =
      fct_RetrieveMetaObject("RecordedClass", VEKTypeOfClass_CodeExtension, VEKBaseUnknown::MetaObject(),
                             "RecordedExtended", "RecordedFramework", sizeof(RecordedClass));
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(fct_RetrieveMetaObject("RecordedClass", VEKTypeOfClass_Interface, nullptr, nullptr, nullptr, 3), meta);
  const auto& requests = VEKHostTesting::MetaObjectRequests();
  ASSERT_EQ(requests.size(), before + 2);
  const VEKHostTesting::MetaObjectRequest& first = requests[before];
  EXPECT_EQ(first.className, "RecordedClass");
  EXPECT_EQ(first.typeOfClass, VEKTypeOfClass_CodeExtension);
  EXPECT_EQ(first.base, VEKBaseUnknown::MetaObject());
  EXPECT_EQ(first.extendedName, "RecordedExtended");
  EXPECT_EQ(first.frameworkName, "RecordedFramework");
  EXPECT_EQ(first.instanceSize, sizeof(RecordedClass));
  EXPECT_EQ(first.result, meta);
  // A second request finds the class, and is recorded as it was made.
  const VEKHostTesting::MetaObjectRequest& second = requests[before + 1];
  EXPECT_EQ(second.typeOfClass, VEKTypeOfClass_Interface);
  EXPECT_EQ(second.base, nullptr);
  EXPECT_FALSE(second.extendedName.has_value());
  EXPECT_FALSE(second.frameworkName.has_value());
  EXPECT_EQ(second.instanceSize, 3u);
  EXPECT_EQ(second.result, meta);

  static const IID kRecordedId = {0x0BADF00D, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  auto* made =
      new VEKMetaClass(&kRecordedId, "RecordedInterface", meta, VEKBaseUnknown::MetaObject(), VEKTypeOfClass_Interface);
  ASSERT_NE(made, nullptr);
  const VEKHostTesting::MetaClassConstruction& c = VEKHostTesting::MetaClassConstructions().back();
  EXPECT_EQ(c.made, made);
  EXPECT_EQ(c.classIdAddress, VEKHostTesting::AddressOf(&kRecordedId));
  EXPECT_TRUE(c.classId == kRecordedId);
  EXPECT_EQ(c.className, "RecordedInterface");
  EXPECT_EQ(c.base, meta);
  EXPECT_EQ(c.second, VEKBaseUnknown::MetaObject());
  EXPECT_EQ(c.typeOfClass, VEKTypeOfClass_Interface);
  delete made;
}

TEST_F(ChosenResults, ACommandsParentAndNameAreRecordedWhileItLives) {
  auto* parent = new VEKCommand;
  VEKString name("Named");
  auto* named = new VEKCommand(parent, &name);
  const VEKHostTesting::CommandConstruction* plain = VEKHostTesting::ConstructedWith(parent);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->parent, 0u);
  EXPECT_FALSE(plain->name.has_value());
  const VEKHostTesting::CommandConstruction* child = VEKHostTesting::ConstructedWith(named);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->parent, VEKHostTesting::AddressOf(parent));
  EXPECT_EQ(child->name, "Named");
  VEKString empty("");
  auto* emptyName = new VEKCommand(nullptr, &empty);
  EXPECT_EQ(VEKHostTesting::ConstructedWith(emptyName)->name, "");  // an empty name is a name
  emptyName->Release();
  named->Release();
  EXPECT_EQ(VEKHostTesting::ConstructedWith(named), nullptr);
  parent->Release();
}

}  // namespace
