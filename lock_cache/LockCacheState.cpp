#include "LockCacheState.h"

#include "LockCacheTable.h"
#include "VEKApplicationFrame.h"
#include "VEKPLMLockCacheServices.h"

unsigned char g_bLockCacheActive = 0;
LockCacheTable* g_pLockCacheTable = nullptr;
VEKPLMLockCacheServices* g_pLockCacheServices = nullptr;
VEKNotification* g_pLastLockNotification = nullptr;
unsigned char g_bLockCacheCleanedUp = 0;
unsigned char g_bLockCacheExitRegistered = 0;

void RememberLockNotification(VEKNotification* notification) {
  if (notification) notification->AddRef();
  VEKNotification* previous = g_pLastLockNotification;
  g_pLastLockNotification = notification;
  if (previous) previous->Release();
}

void ForgetLockNotification() { RememberLockNotification(nullptr); }

void ResetLockCacheForTesting() {
  if (g_pLockCacheTable) {
    g_pLockCacheTable->EmptyLockCacheTable();
    delete g_pLockCacheTable;
    g_pLockCacheTable = nullptr;
  }
  ForgetLockNotification();
  // The creator's reference; the destructor clears g_pLockCacheServices and
  // drops a pending delayed destruction.
  if (g_pLockCacheServices) g_pLockCacheServices->Release();
  g_pLockCacheServices = nullptr;
  g_bLockCacheActive = 0;
  g_bLockCacheCleanedUp = 0;
  g_bLockCacheExitRegistered = 0;
}
