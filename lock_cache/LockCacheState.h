// The lock cache's module-wide state: plain globals, zero when the module is
// loaded, hidden from the host.
#pragma once

class LockCacheTable;
class VEKNotification;
class VEKPLMLockCacheServices;

// 1 once a read found the cache not switched off; never set back to 0.
extern unsigned char g_bLockCacheActive;
// Made by the first write while the cache is active; null again after the exit clean-up.
extern LockCacheTable* g_pLockCacheTable;
// The one service, made by the first read; null again once it is destroyed.
extern VEKPLMLockCacheServices* g_pLockCacheServices;
// The last notification the lock/unlock callback looked at, held with a
// reference so that its address cannot be handed to a new notification.
extern VEKNotification* g_pLastLockNotification;
// 1 once the exit clean-up has run: the cache then refuses every call.
extern unsigned char g_bLockCacheCleanedUp;
// 1 once CacheCleanup is registered with the host.
extern unsigned char g_bLockCacheExitRegistered;

// Holds notification as the last one seen and lets the previous one go.
void RememberLockNotification(VEKNotification* notification);
// Lets the last notification go.
void ForgetLockNotification();
