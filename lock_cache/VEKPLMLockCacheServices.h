// The process-wide lock-status cache of PLM components, and the service
// command that keeps it current from the host's notifications.
#pragma once

#include "VEKApplicationFrame.h"
#include "VEKCollections.h"
#include "VEKCompassNavigatorExport.h"
#include "VEKObjectModel.h"
#include "VEKStrings.h"

class VEK_EXPORT VEKPLMLockCacheServices : public VEKCommand {
public:
  VEKPLMLockCacheServices();
  ~VEKPLMLockCacheServices() override;

  static VEKMetaClass* MetaObject();
  VEKMetaClass* GetMetaObject() const override;
  static const IID& ClassId();
  static const char* ClassName();
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;
  static VEKBaseUnknown* CreateItself();  // null
  static VEKMetaClass* meta_object;

  // 0 with lockStatus "true" and lockUser, or "false" (lockUser untouched),
  // when the cache holds object's component; E_FAIL otherwise.
  static long getCacheValue(VEKBaseUnknown* object, VEKUnicodeString& lockUser, VEKUnicodeString& lockStatus);
  // For each component: forget what the cache holds and, when set is
  // nonzero, record its status ("true" means locked) and user.
  static long setOrResetValues(const VEKListPtrVEKIPLMComponent& components,
                               const VEKListValVEKUnicodeString& lockUsers,
                               const VEKListValVEKUnicodeString& lockStatuses, unsigned char set);
  static long setValues(const VEKListPtrVEKIPLMComponent& components, const VEKListValVEKUnicodeString& lockUsers,
                        const VEKListValVEKUnicodeString& lockStatuses);
  static unsigned char isLockCacheActive();

private:
  static int CacheCleanup(int);  // the exit handler
  void OnLockUnlockCB(const char*, void*, VEKNotification* notification, void*, long);
  void OnRefreshCB(const char*, void*, VEKNotification* notification, void*, long);
  void onNewWindow(const char*, void*, VEKNotification*, void*, long);
  static void onTransactionCB(VEKCommand* command, int, VEKCommand*);
  void onTransactionEnd();
};
