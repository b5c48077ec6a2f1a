/*
 * Defines the lock cache's shared globals and swaps the remembered notification, which stays
 * referenced until the next swap.
 */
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
  // Taken before the old one is released, so remembering the same notification twice cannot
  // destroy it.
  if (notification) notification->AddRef();
  VEKNotification* previous = g_pLastLockNotification;
  g_pLastLockNotification = notification;
  if (previous) previous->Release();
}

void ForgetLockNotification() { RememberLockNotification(nullptr); }
