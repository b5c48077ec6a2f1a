#include "LockCacheTesting.h"

#include "LockCacheState.h"
#include "LockCacheTable.h"
#include "VEKPLMLockCacheServices.h"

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
