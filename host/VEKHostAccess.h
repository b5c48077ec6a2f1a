// The stand-in's own access to what its classes keep private: the state that
// its instruments (testing/VEKHostTesting.h) read and set. Not part of what
// it offers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "VEKApplicationFrame.h"
#include "VEKHostComponents.h"
#include "VEKNavigationTree.h"
#include "VEKPLMServices.h"

// Gathers the host's entry to private members in one place, as static functions without state.
// Most forward to a method or read a field. Those that return a non-const reference expose the
// live field, so a write through them changes the component at once and the reference must not
// outlive it. Pointers are used unchecked, so the component acted on must not be null.
struct VEKHostState::Access {
  // Runs the callbacks synchronously, before returning. A null name does nothing.
  static void Dispatch(VEKEventSubscriber* publisher, const char* name, VEKNotification* notification) {
    publisher->DispatchCallbacks(name, notification);
  }
  static void AddNavigContainer(VEKFrmWindow* window, VEKBaseUnknown* container) {
    window->AddNavigContainer(container);
  }
  static const VEKListValVEKBaseUnknown_var& NavigContainers(const VEKFrmWindow* window) {
    return window->NavigContainers();
  }
  // The new layout gains a reference and the previous one loses its own. Null leaves no current
  // layout.
  static void SetCurrentLayout(VEKFrmLayout* layout) { VEKFrmLayout::SetCurrentLayout(layout); }
  // Adds a reference to the window, makes it current and notifies subscribers. A null window is
  // ignored.
  static void OpenWindow(VEKFrmLayout* layout, VEKFrmWindow* window) { layout->OpenWindow(window); }
  // Notifies subscribers before dropping the window, and does nothing for a window the layout does
  // not hold.
  static void CloseWindow(VEKFrmLayout* layout, VEKFrmWindow* window) { layout->CloseWindow(window); }
  static void SetCurrentWindow(VEKFrmLayout* layout, VEKFrmWindow* window) { layout->SetCurrentWindow(window); }
  static void EndTransaction(VEKApplication* application) { application->EndTransaction(); }
  static int SubscriptionCount(const VEKApplication* application, int type) {
    return application->SubscriptionCount(type);
  }
  // Called from the destructor of VEKCommand, when the derived parts of the command are already
  // gone, so it should serve to drop the pointer and not to call the command.
  static void Forget(VEKApplication* application, VEKCommand* command) { application->Forget(command); }
  static void RemoveAllSubscriptions(VEKApplication* application) { application->RemoveAllSubscriptions(); }
  static VEKSession* OpenSession() { return VEKSession::Open(); }
  static void CloseSession() { VEKSession::Close(); }
  static const char* RefreshEventName() { return VEKSession::RefreshEventName(); }
  static void Refresh(VEKSession* session, const VEKListValVEKBaseUnknown_var& objects) { session->Refresh(objects); }
  static void RegisterPixmapName(const char* iconName) { VEKGraphNode::RegisterPixmapName(iconName); }
  static const char* PlaceholderPixmapName() { return VEKGraphNode::PlaceholderPixmapName(); }
  static void SetResolutionSpaceAvailable(bool available) { VEKPLMSpaceServices::SetAvailable(available); }
  // Reads the count without taking a reference, so looking at it does not alter it.
  static unsigned long RefCount(const VEKBaseUnknown* component) { return component->refCount_; }
  static VEKMetaClass* Base(const VEKMetaClass* meta) { return meta->base_; }
  static VEKMetaClass* Second(const VEKMetaClass* meta) { return meta->second_; }
  static ENUMTypeOfClass TypeOfClass(const VEKMetaClass* meta) { return meta->typeOfClass_; }
  static const char* FWname(const VEKMetaClass* meta) { return meta->fwName_; }
  static std::size_t SlotCount(const VEKHashTable* table) { return table->slots_.size(); }
  // Pairs of interface and result that the window's QueryInterface consults first. Adding the
  // behaviour interface with E_NOINTERFACE makes the window deny its compass.
  static std::vector<std::pair<IID, HRESULT>>& Refused(VEKFrmWindow* window) { return window->refused_; }
  static std::vector<std::string>& CompassCalls(VEKFrmWindow* window) { return window->compassCalls_; }
  static HRESULT& UpdateBehaviorResult(VEKFrmWindow* window) { return window->updateBehaviorResult_; }
  static bool& AnswersRefresh(VEKSession* session) { return session->answersRefresh_; }
  static HRESULT& ListObjectsResult(VEKDRUNavLockUnlockNotification* notification) { return notification->listResult_; }
  static std::vector<std::string>& Calls(VEKGraphNode* node) { return node->calls_; }
  static const VEKUnicodeString& DefaultIcon(const VEKGraphNode* node) { return node->defaultIcon_; }
  // This is the node's own handle, so assigning to it replaces what the node holds.
  static VEKBaseUnknown_var& Container(VEKGraphNode* node) { return node->container_; }
  static VEKBaseUnknown_var& Object(VEKGraphNode* node) { return node->object_; }
  // The non-const overload allows writing the flag; the const one returns a copy for callers that
  // may only look.
  static bool& Resolvable(VEKPLMComponent* component) { return component->resolvable_; }
  static bool Resolvable(const VEKPLMComponent* component) { return component->resolvable_; }
  static int& RedrawCount(VEKPLMComponent* component) { return component->redrawCount_; }
};
