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

struct VEKHostState::Access {
  static unsigned long RefCount(const VEKBaseUnknown* component) { return component->refCount_; }
  static VEKMetaClass* Base(const VEKMetaClass* meta) { return meta->base_; }
  static VEKMetaClass* Second(const VEKMetaClass* meta) { return meta->second_; }
  static ENUMTypeOfClass TypeOfClass(const VEKMetaClass* meta) { return meta->typeOfClass_; }
  static const char* FWname(const VEKMetaClass* meta) { return meta->fwName_; }
  static std::size_t SlotCount(const VEKHashTable* table) { return table->slots_.size(); }
  static std::vector<std::pair<IID, HRESULT>>& Refused(VEKFrmWindow* window) { return window->refused_; }
  static std::vector<std::string>& CompassCalls(VEKFrmWindow* window) { return window->compassCalls_; }
  static HRESULT& UpdateBehaviorResult(VEKFrmWindow* window) { return window->updateBehaviorResult_; }
  static bool& AnswersRefresh(VEKSession* session) { return session->answersRefresh_; }
  static HRESULT& ListObjectsResult(VEKDRUNavLockUnlockNotification* notification) { return notification->listResult_; }
  static std::vector<std::string>& Calls(VEKGraphNode* node) { return node->calls_; }
  static const VEKUnicodeString& DefaultIcon(const VEKGraphNode* node) { return node->defaultIcon_; }
  static VEKBaseUnknown_var& Container(VEKGraphNode* node) { return node->container_; }
  static VEKBaseUnknown_var& Object(VEKGraphNode* node) { return node->object_; }
  static bool& Resolvable(VEKPLMComponent* component) { return component->resolvable_; }
  static int& RedrawCount(VEKPLMComponent* component) { return component->redrawCount_; }
};
