// The host's application frame: notifications and callbacks, commands,
// layout and windows, transactions, the session and its refresh events, and
// the navigation event manager with its lock/unlock notifications.
#pragma once

#include <string>
#include <vector>

#include "VEKCollections.h"
#include "VEKHostExport.h"
#include "VEKObjectModel.h"
#include "VEKStrings.h"

// ---------------------------------------------------------------------------
// Notifications. Their storage is recycled: a notification freed after
// delivery hands its block, poisoned, to the next one made, as host
// allocators do. They are counted components: let go with Release.
class VEK_HOST_API VEKNotification : public VEKBaseUnknown {
  VEK_DECLARE_METACLASS(VEKNotification)
public:
  VEKNotification() = default;
  ~VEKNotification() override = default;
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;
};

class VEKEventSubscriber;
using VEKCallback = long;
// (notification name, publisher, notification, client data, callback id)
using VEKSubscriberMethod = void (VEKEventSubscriber::*)(const char*, void*, VEKNotification*, void*, long);

// Something that can subscribe to, and publish, named notifications.
// Destroying it ends every callback that names it, as subscriber or publisher.
class VEK_HOST_API VEKEventSubscriber : public VEKBaseUnknown {
  VEK_DECLARE_METACLASS(VEKEventSubscriber)
public:
  VEKEventSubscriber() = default;
  ~VEKEventSubscriber() override;

  virtual VEKCallback AddCallback(VEKEventSubscriber* publisher, const char* name, VEKSubscriberMethod method,
                                  void* clientData);
  virtual void RemoveCallback(VEKEventSubscriber* publisher, VEKCallback callback);
  virtual void RemoveCallbacksOn(VEKEventSubscriber* publisher, const char* name);
  virtual void RemoveSubscriberCallbacks(VEKEventSubscriber* publisher);
  virtual void* GetCallbackManager();
  virtual HRESULT AddSubscription(const IID& iid, VEKBaseUnknown* publisher);
  virtual HRESULT AddSubscription(const char* interfaceName, VEKBaseUnknown* publisher);
  virtual HRESULT RemoveSubscriptionsOn(const IID& iid, VEKBaseUnknown* publisher);
  virtual HRESULT RemoveSubscriptionsOn(const char* interfaceName, VEKBaseUnknown* publisher);
  virtual HRESULT RemoveInterfaceSubscriptions(const IID& iid);
  virtual HRESULT RemoveInterfaceSubscriptions(const char* interfaceName);

private:
  friend struct VEKHostState::Access;
  // Calls every callback on this publisher for name, in the order they were
  // added. Callbacks ended meanwhile are not called.
  void DispatchCallbacks(const char* name, VEKNotification* notification);
};

// Free functions of the callback manager. AddCallback with a null subscriber
// or publisher makes no callback and gives 0.
VEK_HOST_API VEKCallback AddCallback(VEKEventSubscriber* subscriber, VEKEventSubscriber* publisher, const char* name,
                                     VEKSubscriberMethod method, void* clientData);
VEK_HOST_API void RemoveSubscriberCallbacks(VEKEventSubscriber* subscriber, VEKEventSubscriber* publisher);

// ---------------------------------------------------------------------------
class VEK_HOST_API VEKCommand : public VEKEventSubscriber {
  VEK_DECLARE_METACLASS(VEKCommand)
public:
  VEKCommand(VEKCommand* parent = nullptr, VEKString* name = nullptr);
  ~VEKCommand() override;  // also ends its transaction subscriptions

  void* GetCallbackManager() override;
  // The host releases the creator's reference later, when it next runs its
  // delayed destructions (at the latest when it exits). Asking twice is once.
  virtual void RequestDelayedDestruction();
  virtual void LogicalDeath();
  virtual VEKString GetName() const;
  virtual void SetName(const VEKString& name);
  virtual HRESULT Activate(VEKCommand* from, VEKNotification* notification);
  virtual HRESULT Desactivate(VEKCommand* from, VEKNotification* notification);
  virtual HRESULT Cancel(VEKCommand* from, VEKNotification* notification);
  virtual int AnalyseNotification(VEKCommand* from, VEKNotification* notification);
  virtual HRESULT SendCommandSpecificObject(const char* interfaceName, VEKNotification* notification);
  virtual void SetPrompt(const char* prompt);
  virtual const char* GetPrompt() const;
  virtual const char* GetStatusPrompt() const;
  virtual void BeginCommand();
  virtual void EndCommand();
  virtual void Reset();
  virtual HRESULT UndoCommand();
  virtual int GetGlobalUndo() const;
  virtual HRESULT SaveState();
  virtual HRESULT RestoreState();

private:
  std::string name_;
  bool destructionRequested_ = false;
};

// ---------------------------------------------------------------------------
class VEKFrmLayout;
class VEKINavigContainer;

// A document window. It holds the navigation containers its tree shows and
// natively answers the compass behaviour and quadrant customisation
// interfaces.
class VEK_HOST_API VEKFrmWindow : public VEKEventSubscriber {
  VEK_DECLARE_METACLASS(VEKFrmWindow)
public:
  explicit VEKFrmWindow(const char* name = "");
  ~VEKFrmWindow() override;

  HRESULT QueryInterface(const IID& iid, void** out) override;
  using VEKBaseUnknown::QueryInterface;

  static const char* WINDOW_CREATED();
  static const char* WINDOW_DELETED();

  const std::string& Name() const { return name_; }

private:
  friend struct VEKHostState::Access;
  // Navigation containers of the window's tree (held with a reference).
  void AddNavigContainer(VEKBaseUnknown* container);
  const VEKListValVEKBaseUnknown_var& NavigContainers() const { return containers_; }

  std::string name_;
  VEKListValVEKBaseUnknown_var containers_;
  std::vector<std::pair<IID, HRESULT>> refused_;
  std::vector<std::string> compassCalls_;
  HRESULT updateBehaviorResult_ = S_OK;
};

// The layout: its windows and the current one. Opening and closing a window
// send WINDOW_CREATED and WINDOW_DELETED to the layout's callbacks.
class VEK_HOST_API VEKFrmLayout : public VEKEventSubscriber {
  VEK_DECLARE_METACLASS(VEKFrmLayout)
public:
  VEKFrmLayout();
  ~VEKFrmLayout() override;

  static VEKFrmLayout* GetCurrentLayout();  // may be null; no reference added
  VEKFrmWindow* GetCurrentWindow() const;   // may be null; no reference added

private:
  friend struct VEKHostState::Access;
  // The current layout is held with a reference; null for none.
  static void SetCurrentLayout(VEKFrmLayout* layout);
  void OpenWindow(VEKFrmWindow* window);        // holds it, makes it current, sends WINDOW_CREATED
  void CloseWindow(VEKFrmWindow* window);       // sends WINDOW_DELETED, lets it go
  void SetCurrentWindow(VEKFrmWindow* window);  // null for none

  std::vector<VEKFrmWindow*> windows_;
  VEKFrmWindow* current_ = nullptr;
};

// ---------------------------------------------------------------------------
using VEKTransactionCallback = void (*)(VEKCommand* command, int type, VEKCommand* same);

// The application. Subscribe(1, ...) asks to be called at the end of the
// current transaction; a command subscribed twice for one type is called once.
class VEK_HOST_API VEKApplication {
public:
  static VEKApplication* MainApplication();
  int Subscribe(int type, VEKCommand* command, void* unused, VEKTransactionCallback callback);
  int RemoveSubscribe(int type, VEKCommand* command);

private:
  friend struct VEKHostState::Access;
  // Ends the current transaction, calling the type-1 subscribers in the order
  // they subscribed; a subscription removed meanwhile is not called.
  void EndTransaction();
  int SubscriptionCount(int type) const;
  void Forget(VEKCommand* command);  // ends every subscription of command
  void RemoveAllSubscriptions();

  struct Subscription {
    int type;
    VEKCommand* command;
    VEKTransactionCallback callback;
    long serial;
  };
  std::vector<Subscription> subscriptions_;
  long nextSerial_ = 1;
};

// ---------------------------------------------------------------------------
class VEK_HOST_API VEKIRefreshEvents : public VEKBaseUnknown {
  VEK_DECLARE_METACLASS(VEKIRefreshEvents)
public:
  virtual const char* GetRefreshEventName() = 0;
};
extern VEK_HOST_API const IID IID_VEKIRefreshEvents;

// A notification naming objects; the session's refresh notification is one.
class VEK_HOST_API VEKNotifWithObjects : public VEKNotification {
  VEK_DECLARE_METACLASS(VEKNotifWithObjects)
public:
  explicit VEKNotifWithObjects(const VEKListValVEKBaseUnknown_var& objects);
  HRESULT getListObjects(VEKListValVEKBaseUnknown_var& objects) const;  // appends copies

private:
  VEKListValVEKBaseUnknown_var objects_;
};

// The PLM session. It answers VEKIRefreshEvents unless told not to, and
// publishes its refresh notification on itself.
class VEK_HOST_API VEKSession : public VEKEventSubscriber {
  VEK_DECLARE_METACLASS(VEKSession)
public:
  static VEKSession* GetPtrSession();  // the open session or null; no reference added

  HRESULT QueryInterface(const IID& iid, void** out) override;
  using VEKBaseUnknown::QueryInterface;

private:
  friend struct VEKHostState::Access;
  static VEKSession* Open();  // opens the session if none is open
  static void Close();
  static const char* RefreshEventName();
  // Publishes a refresh naming objects.
  void Refresh(const VEKListValVEKBaseUnknown_var& objects);
  bool answersRefresh_ = true;
};

// ---------------------------------------------------------------------------
// The lock/unlock notification of the navigation event manager. It holds a
// reference on each listed component; ListObjects hands out plain pointers.
class VEK_HOST_API VEKDRUNavLockUnlockNotification : public VEKNotification {
  VEK_DECLARE_METACLASS(VEKDRUNavLockUnlockNotification)
public:
  VEKDRUNavLockUnlockNotification(const VEKListPtrVEKIPLMComponent& components, int operation,
                                  const VEKUnicodeString& user);
  ~VEKDRUNavLockUnlockNotification() override;
  HRESULT ListObjects(VEKListPtrVEKIPLMComponent& components) const;  // appends
  int GetOperation() const { return operation_; }                     // 0 for an unlock
  VEKUnicodeString getLockUserId() const { return user_; }

private:
  friend struct VEKHostState::Access;
  VEKListPtrVEKIPLMComponent components_;
  int operation_;
  VEKUnicodeString user_;
  HRESULT listResult_ = S_OK;
};

class VEK_HOST_API VEKDRUNavGenericServices {
public:
  // The navigation event manager with a reference in *manager; a negative
  // result, *manager left as it was, when there is none.
  static HRESULT GetEventManager(VEKEventSubscriber** manager);
};
